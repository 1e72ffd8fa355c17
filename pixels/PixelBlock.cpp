// Pixel blocks: compression by one zlib call over the whole input into an
// output buffer that doubles until the result fits, and the placement of
// an expanded layer onto the canvas (the expansion: BlockExpansion.cpp).
#include "pixels/PixelBlock.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "host/OwnedBuffer.h"
#include "host/SizeProduct.h"
#include "pixels/BlockExpansion.h"
#include "pixels/GrowthAttempts.h"
#include "pixels/OutputGrowth.h"

namespace mirelle {
namespace {

int DeflatePass(Bytef* out, uLongf* outLength, const Bytef* in,
                uLong inLength) {
  // compress() at level 6: deflate, 15 window bits, memory level 8, default
  // strategy, the whole input with Z_FINISH; a stream that does not finish
  // in the space given answers Z_BUF_ERROR.
  return compress2(out, outLength, in, inLength, 6);
}

int16_t GrowUntilFits(SuiteRegistry& suites, ZlibPass pass, const void* input,
                      int32_t inputLength, void** slot, int32_t* length,
                      int64_t limit) {
  suites.DisposeBuffer(*slot);
  *slot = nullptr;
  if (inputLength < 0 || (input == nullptr && inputLength > 0)) {
    *length = 0;
    return Z_STREAM_ERROR;  // a caller's bug, not a file's fault
  }
  return RunZlibAttempts(suites, pass, input, inputLength,
                         FirstCapacity(inputLength), limit, slot, length);
}

// The part [first, end) of a run of `extent` from `start` that lies in
// [0, size).
struct Span {
  int64_t first;
  int64_t end;
  bool Empty() const { return first >= end; }
};

Span Clip(int64_t start, int64_t extent, int64_t size) {
  return {std::max<int64_t>(start, 0), std::min<int64_t>(start + extent, size)};
}

// Copies `count` rows of `rowLength` bytes, `sourceStride` apart at
// `source`, onto the canvas rows from `top` at byte `left` of each, and
// zeroes every other canvas byte, in one pass: a layer that covers the
// canvas is not first zeroed and then overwritten.
void CopyRowsOntoZeros(uint8_t* canvas, size_t canvasBytes, size_t canvasStride,
                       size_t top, size_t count, size_t left, size_t rowLength,
                       const uint8_t* source, size_t sourceStride) {
  size_t at = 0;  // canvas bytes before this are written
  for (size_t i = 0; i < count; ++i) {
    const size_t start = (top + i) * canvasStride + left;
    std::memset(canvas + at, 0, start - at);
    std::memcpy(canvas + start, source + i * sourceStride, rowLength);
    at = start + rowLength;
  }
  std::memset(canvas + at, 0, canvasBytes - at);
}

// The same placement when the rows lie at the start of the canvas itself,
// `sourceStride` apart from its first byte: each row moves to its place
// and the rest becomes zeros. Rows move from the last to the first, which
// overwrites no row still to move as long as no row lands before its
// source (columns within the canvas, the rectangle from the top left).
void MoveRowsOntoZeros(uint8_t* canvas, size_t canvasBytes, size_t canvasStride,
                       size_t top, size_t count, size_t left, size_t rowLength,
                       size_t sourceStride) {
  size_t end = canvasBytes;  // canvas bytes from here on are written
  for (size_t i = count; i-- > 0;) {
    const size_t start = (top + i) * canvasStride + left;
    std::memset(canvas + start + rowLength, 0, end - start - rowLength);
    const uint8_t* source = canvas + i * sourceStride;
    if (source != canvas + start) {
      std::memmove(canvas + start, source, rowLength);
    }
    end = start;
  }
  std::memset(canvas, 0, end);
}

// Whether the canvas can serve as the expansion's scratch: every row of
// the layer lands at or after where it lies in the expanded bytes.
bool RowsMoveForward(const LayerRecord& layer, int32_t canvasWidth) {
  return layer.x >= 0 && layer.y >= 0 &&
         int64_t(layer.x) + layer.width <= canvasWidth;
}

// Writes the whole canvas: the layer's rows that its expanded block holds
// completely, clipped to the canvas, and zeros everywhere else (all of it
// when the block cannot be expanded). False when the buffer service
// refused a buffer for the expansion; the canvas is then not written.
bool PlaceLayer(SuiteRegistry& suites, const LayerRecord& layer,
                uint8_t* canvas, size_t canvasBytes, int32_t canvasWidth,
                int32_t canvasHeight) {
  const Span columns = Clip(layer.x, layer.width, canvasWidth);
  const Span rows = Clip(layer.y, layer.height, canvasHeight);
  if (layer.block == nullptr || layer.width <= 0 || layer.height <= 0 ||
      columns.Empty() || rows.Empty()) {  // nothing is visible
    std::memset(canvas, 0, canvasBytes);
    return true;
  }

  const int64_t rowBytes = int64_t(layer.width) * 4;
  // Beyond 2^63 bytes the product would overflow; any such limit is far
  // above the largest buffer, so it saturates.
  const int64_t needed =
      layer.height > INT64_MAX / rowBytes ? INT64_MAX : rowBytes * layer.height;
  // The canvas is inflated into when the rows can then move to their
  // places within it; the module holds no expanded bytes of its own.
  ExpansionScratch scratch;
  if (RowsMoveForward(layer, canvasWidth)) scratch = {canvas, canvasBytes};
  void* expanded = nullptr;
  int32_t length = 0;
  bool inCanvas = false;
  const int16_t code =
      ExpandBlockKeepingScratch(suites, layer.block, layer.blockSize, &expanded,
                                &length, needed, scratch, &inCanvas);
  // The canvas is released unseen: its bytes do not matter.
  if (BufferRefused(code, expanded)) return false;
  if (code != Z_OK) {
    // A damaged stream: the layer is empty.
    std::memset(canvas, 0, canvasBytes);
    suites.DisposeBuffer(expanded);
    return true;
  }
  const int64_t rowsHeld = length / rowBytes;
  const int64_t rowEnd = std::min(rows.end, int64_t(layer.y) + rowsHeld);
  const size_t count = size_t(std::max<int64_t>(rowEnd - rows.first, 0));
  const size_t canvasStride = size_t(canvasWidth) * 4;
  const size_t rowLength = size_t(columns.end - columns.first) * 4;
  if (inCanvas) {
    // Here the rectangle starts at the canvas's top left corner or below
    // and right of it, so rows.first and columns.first are its own.
    MoveRowsOntoZeros(canvas, canvasBytes, canvasStride, size_t(rows.first),
                      count, size_t(columns.first) * 4, rowLength,
                      size_t(rowBytes));
  } else {
    const uint8_t* first = count == 0 ? nullptr
                                      : static_cast<const uint8_t*>(expanded) +
                                            (rows.first - layer.y) * rowBytes +
                                            (columns.first - layer.x) * 4;
    CopyRowsOntoZeros(canvas, canvasBytes, canvasStride, size_t(rows.first),
                      count, size_t(columns.first) * 4, rowLength, first,
                      size_t(rowBytes));
  }
  suites.DisposeBuffer(expanded);
  return true;
}

}  // namespace

int16_t CompressBlock(SuiteRegistry& suites, const void* input,
                      int32_t inputLength, void** blockSlot, int32_t* length) {
  return GrowUntilFits(suites, DeflatePass, input, inputLength, blockSlot,
                       length, 0);
}

void* ExpandLayerToCanvas(Host& host, const LayerRecord& layer,
                          int32_t canvasWidth, int32_t canvasHeight) {
  // A negative side or a byte count outside the signed 32-bit range is
  // refused like a failed allocation, never asked for at a wrapped size;
  // the bytes of two sides near 2^31 pass 64 bits and saturate.
  const int64_t canvasBytes =
      canvasWidth < 0 || canvasHeight < 0
          ? -1
          : SaturatingProduct(int64_t(canvasWidth) * canvasHeight, 4);
  OwnedBuffer canvas(host.suites, host.suites.AllocateBuffer64(canvasBytes));
  if (canvas.Get() == nullptr) {
    host.messages.Record("not enough memory for layer data");
    return nullptr;
  }
  // A sound layer that memory could not hold must not arrive as an empty
  // one: the request fails as for a canvas that cannot be had.
  if (!PlaceLayer(host.suites, layer, canvas.Bytes(), size_t(canvasBytes),
                  canvasWidth, canvasHeight)) {
    host.messages.Record("not enough memory for layer data");
    return nullptr;
  }
  return canvas.Release();
}

}  // namespace mirelle
