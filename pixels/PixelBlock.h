// Layer pixels as one zlib stream of 4-byte pixels (transparency, red,
// green, blue), and their expansion onto the canvas.
#pragma once

#include <cstdint>

#include "document/Document.h"
#include "host/Host.h"
#include "pixels/ExpansionRoom.h"

namespace mirelle {

// 0, -4 (no buffer of the wanted size) or the zlib code that ended the work.
// Buffers come from (and go back to) `suites`. When the buffer service
// refused, the slot holds no buffer and `length` the size refused; when
// zlib failed, the last buffer stays in the slot and `length` is its size.
int16_t CompressBlock(SuiteRegistry& suites, const void* input,
                      int32_t inputLength, void** blockSlot, int32_t* length);
// The same contract in the other direction, with the answers of zlib's
// uncompress() for each attempt's capacity. `limit`: the capacity growth
// stops once it reaches this many bytes (the bytes the layer's rectangle
// needs); <= 0 means no limit. The module heap holds what an attempt
// produced while its buffer is exchanged for the next (std::bad_alloc when
// it cannot).
int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit = 0);
// The same, keeping the attempts' bytes in `room` (which keeps its block
// for the next expansion) instead of a block of its own.
int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit,
                    ExpansionRoom& room);
// Whether CompressBlock or ExpandBlock ended because the buffer service
// granted no buffer of the wanted size (rather than zlib failing, whose -4
// leaves its buffer in the slot).
inline bool BufferRefused(int16_t code, const void* slot) {
  return code == -4 && slot == nullptr;
}
// A new canvas (buffer-suite block) or null after recording a message: when
// no canvas can be had, and when a buffer for the expansion is refused. A
// block that cannot be expanded leaves the canvas empty.
void* ExpandLayerToCanvas(Host& host, const LayerRecord& layer,
                          int32_t canvasWidth, int32_t canvasHeight);
// The same, the expansion keeping its bytes in `room`.
void* ExpandLayerToCanvas(Host& host, const LayerRecord& layer,
                          int32_t canvasWidth, int32_t canvasHeight,
                          ExpansionRoom& room);

}  // namespace mirelle
