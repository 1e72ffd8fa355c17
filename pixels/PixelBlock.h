// Layer pixels as one zlib stream of 4-byte pixels (transparency, red,
// green, blue), and their expansion onto the canvas.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "host/Host.h"

namespace mirelle {

// 0, -4 (no buffer of the wanted size) or the zlib code that ended the work.
// Buffers come from (and go back to) `suites`.
int16_t CompressBlock(SuiteRegistry& suites, const void* input,
                      int32_t inputLength, void** blockSlot, int32_t* length);
// `limit`: the capacity growth stops once it reaches this many bytes
// (the bytes the layer's rectangle needs); <= 0 means no limit.
int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit = 0);
// A new canvas (buffer-suite block) or null after recording a message.
void* ExpandLayerToCanvas(Host& host, const LayerRecord& layer,
                          int32_t canvasWidth, int32_t canvasHeight);

}  // namespace mirelle
