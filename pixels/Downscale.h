#pragma once

#include <cstdint>

#include "host/HostCallBlock.h"
#include "host/SuiteRegistry.h"

namespace mirelle {

// Fills `table` (targetWidth x targetHeight entries) from running sums.
void FillCoordinateTable(ResampleCoordinate* table, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t targetWidth,
                         int32_t targetHeight);
// A new target buffer of 4-byte pixels (from `suites`) through the editor's
// resampling `service` (the call block's), or null.
uint8_t* DownscalePixels(SuiteRegistry& suites, const ResampleService* service,
                         const uint8_t* pixels, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t targetWidth,
                         int32_t targetHeight);

}  // namespace mirelle
