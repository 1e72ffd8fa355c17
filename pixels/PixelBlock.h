// Layer pixels as one zlib stream of 4-byte pixels (transparency, red,
// green, blue), and their expansion onto the canvas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/Document.h"
#include "host/Host.h"

namespace mirelle {

// 0, -4 (no buffer of the wanted size) or the zlib code that ended the work.
// Buffers come from (and go back to) `suites`. When the buffer service
// refused, the slot holds no buffer and `length` the size refused; when
// zlib failed, the last buffer stays in the slot and `length` is its size.
int16_t CompressBlock(SuiteRegistry& suites, const void* input,
                      int32_t inputLength, void** blockSlot, int32_t* length);
// Memory lent to an expansion: the stream is inflated into it at once
// where that gives zlib's answer. Its bytes are overwritten.
struct ExpansionScratch {
  uint8_t* bytes = nullptr;
  size_t size = 0;
};
// The same contract in the other direction, with the answers of zlib's
// uncompress() for each attempt's capacity. `limit`: the capacity growth
// stops once it reaches this many bytes (the bytes the layer's rectangle
// needs); <= 0 means no limit. Inflates into room of the module heap for
// what the last attempt can hold, when the heap has it.
int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit = 0);
// The same, inflating into `scratch` instead.
int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit,
                    ExpansionScratch scratch);
// Whether CompressBlock or ExpandBlock ended because the buffer service
// granted no buffer of the wanted size (rather than zlib failing, whose -4
// leaves its buffer in the slot).
inline bool BufferRefused(int16_t code, const void* slot) {
  return code == -4 && slot == nullptr;
}
// A new canvas (buffer-suite block) or null after recording a message: when
// no canvas can be had, and when a buffer for the expansion is refused. A
// block that cannot be expanded leaves the canvas empty. The canvas itself
// is the memory the expansion inflates into.
void* ExpandLayerToCanvas(Host& host, const LayerRecord& layer,
                          int32_t canvasWidth, int32_t canvasHeight);

}  // namespace mirelle
