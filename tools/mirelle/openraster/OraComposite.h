// The pixels of a planned layer: a source layer placed on the canvas, or the
// composite of its parts, each layer decoded when it is drawn and released
// before the next, so that besides the result and one canvas per open
// group only one decoded layer is held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mirelle/openraster/OraMergePlan.h"
#include "tools/mirelle/openraster/OraStack.h"
#include "tools/mirelle/openraster/ZipReader.h"

namespace mirelle::tool {

// `rgba` (replaced, stack.width x stack.height pixels of red, green, blue,
// transparency) for `planned`; false with the reason on a bad layer.
bool RenderPlannedLayer(ZipReader& zip, const OraStack& stack,
                        const PlannedLayer& planned, int64_t maxPixels,
                        std::vector<uint8_t>& rgba, std::string& error);

}  // namespace mirelle::tool
