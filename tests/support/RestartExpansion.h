// The expansion of a pixel block as the module first did it, kept as the
// reference the streaming expansion must match request for request: every
// attempt runs uncompress() over the whole block from its first byte into
// a fresh buffer, and an output that does not fit doubles the capacity and
// starts again. The layer placement on top of it includes the rule that a
// refused expansion buffer fails the layer instead of leaving it empty.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "document/Document.h"
#include "host/Host.h"

namespace mirelle::testing {

inline int64_t RestartNextCapacity(int64_t capacity, int64_t limit) {
  int64_t next = capacity * 2;
  if (limit > 0 && next > limit) next = std::max(limit, capacity);
  return std::min<int64_t>(next, INT32_MAX);
}

inline int16_t RestartExpandBlock(SuiteRegistry& suites, const void* block,
                                  int32_t blockSize, void** slot,
                                  int32_t* length, int64_t limit = 0) {
  suites.DisposeBuffer(*slot);
  *slot = nullptr;
  if (blockSize < 0 || (block == nullptr && blockSize > 0)) {
    *length = 0;
    return Z_STREAM_ERROR;
  }
  int64_t capacity = 2 * (int64_t(blockSize) / 2);
  if (capacity == 0) capacity = 16;
  for (;;) {
    void* buffer = suites.AllocateBuffer(int32_t(capacity));
    if (buffer == nullptr) {
      *length = int32_t(capacity);
      return -4;
    }
    *slot = buffer;
    uLongf produced = uLongf(capacity);
    const int code =
        uncompress(static_cast<Bytef*>(buffer), &produced,
                   static_cast<const Bytef*>(block), uLong(blockSize));
    if (code == Z_BUF_ERROR) {
      const int64_t next = RestartNextCapacity(capacity, limit);
      if (next > capacity) {
        suites.DisposeBuffer(buffer);
        *slot = nullptr;
        capacity = next;
        continue;
      }
    }
    *length = code == Z_OK ? int32_t(produced) : int32_t(capacity);
    return int16_t(code);
  }
}

// The canvas of ExpandLayerToCanvas from the expansion above: the same
// requests in the same order (the canvas, the attempts, the release of the
// expanded bytes), every pixel of the rectangle that lies on the canvas in
// a row the expanded bytes hold completely, and null with the module's
// message when the canvas or an expansion buffer is refused.
inline void* ReferenceLayerCanvas(Host& host, const LayerRecord& layer,
                                  int32_t canvasWidth, int32_t canvasHeight) {
  const int64_t pixels = canvasWidth < 0 || canvasHeight < 0
                             ? -1
                             : int64_t(canvasWidth) * canvasHeight;
  const int64_t canvasBytes = pixels > INT32_MAX ? -1 : pixels * 4;
  auto* canvas =
      static_cast<uint8_t*>(host.suites.AllocateBuffer64(canvasBytes));
  if (canvas == nullptr) {
    host.messages.Record("not enough memory for layer data");
    return nullptr;
  }
  std::memset(canvas, 0, size_t(canvasBytes));
  const int64_t left = std::max<int64_t>(layer.x, 0);
  const int64_t right =
      std::min<int64_t>(int64_t(layer.x) + layer.width, canvasWidth);
  const int64_t top = std::max<int64_t>(layer.y, 0);
  const int64_t bottom =
      std::min<int64_t>(int64_t(layer.y) + layer.height, canvasHeight);
  if (layer.block == nullptr || layer.width <= 0 || layer.height <= 0 ||
      left >= right || top >= bottom) {
    return canvas;
  }
  const int64_t rowBytes = int64_t(layer.width) * 4;
  const int64_t needed =
      layer.height > INT64_MAX / rowBytes ? INT64_MAX : rowBytes * layer.height;
  void* expanded = nullptr;
  int32_t length = 0;
  const int16_t code = RestartExpandBlock(
      host.suites, layer.block, layer.blockSize, &expanded, &length, needed);
  if (code == -4 && expanded == nullptr) {
    host.suites.DisposeBuffer(canvas);
    host.messages.Record("not enough memory for layer data");
    return nullptr;
  }
  if (code == Z_OK) {
    const auto* source = static_cast<const uint8_t*>(expanded);
    for (int64_t y = top; y < bottom; ++y) {
      const int64_t row = y - layer.y;
      if ((row + 1) * rowBytes > length) break;  // rows held completely
      for (int64_t x = left; x < right; ++x) {
        std::memcpy(canvas + (y * canvasWidth + x) * 4,
                    source + row * rowBytes + (x - layer.x) * 4, 4);
      }
    }
  }
  host.suites.DisposeBuffer(expanded);
  return canvas;
}

}  // namespace mirelle::testing
