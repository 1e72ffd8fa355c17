#pragma once

#include <cstdint>

#include "document/Document.h"
#include "entry/ResultCodes.h"

namespace mirelle {

// Takes over `pixels` (imageWidth x imageHeight 4-byte pixels).
Result CaptureLayer(uint8_t* pixels);
void SetFromEditorLayer(LayerRecord& record, void* block, int32_t blockSize);

}  // namespace mirelle
