/*
 * Copies the pixels that a call block describes into an image of four bytes per pixel.
 * IsKeptLayout decides the path: a block that already matches is copied with one memcpy, and any
 * other is cleared to zero and then gathered sample by sample through the block's plane map and
 * strides.
 */
#include "editor/ExchangedPixels.h"

#include <algorithm>
#include <cstring>

#include "editor/ImageBytes.h"
#include "host/SizeProduct.h"

namespace mirelle::editor {

bool IsKeptLayout(const Editor& editor, const HostCallBlock& block,
                  int32_t width, int32_t height) {
  static constexpr int16_t keptPlanes[4] = {3, 0, 1, 2};
  // Saturates instead of wrapping, so a huge size cannot pass the buffer comparison below as a
  // small number.
  const int64_t bytes = SaturatingProduct(int64_t(width) * height, 4);
  return block.pixelData != nullptr && width > 0 && height > 0 &&
         block.rect32Top == 0 && block.rect32Left == 0 &&
         block.rect32Bottom == height && block.rect32Right == width &&
         block.loPlane == 0 && block.hiPlane == 3 && block.planeBytes == 1 &&
         block.colBytes == 4 && int64_t(block.rowBytes) == int64_t(width) * 4 &&
         std::equal(keptPlanes, keptPlanes + 4, block.planeMap) &&
         editor.BufferSize(block.pixelData) >= bytes;
}

void TakeExchangedPixels(const Editor& editor, const HostCallBlock& block,
                         int32_t width, int32_t height, uint8_t* pixels) {
  const size_t bytes = ImageBytes(width, height, 4).value_or(0);
  const auto* data = static_cast<const uint8_t*>(block.pixelData);
  if (IsKeptLayout(editor, block, width, height)) {
    std::memcpy(pixels, data, bytes);
    return;
  }
  // Pixels outside the area and planes the block does not name stay 0; with null data the whole
  // image does.
  std::memset(pixels, 0, bytes);
  if (data == nullptr) return;
  // Where each editor plane (0 red, 1 green, 2 blue, 3 transparency) goes
  // in the pixels kept here.
  static constexpr int keptOffset[4] = {1, 2, 3, 0};
  // hiPlane is inclusive: 0 to 3 makes 4 planes.
  const int planes = block.hiPlane - block.loPlane + 1;
  // Only the part of the area inside the image is taken; the differences
  // are in 64 bits, for an area that starts far outside it.
  const int32_t top = std::max(block.rect32Top, 0);
  const int32_t bottom = std::min(block.rect32Bottom, height);
  const int32_t left = std::max(block.rect32Left, 0);
  const int32_t right = std::min(block.rect32Right, width);
  for (int32_t row = top; row < bottom; ++row) {
    for (int32_t col = left; col < right; ++col) {
      // Data starts at the area's own corner, not the image's: with rect32Top at -2, image row 0
      // is read two rows into the data.
      const uint8_t* pixel = data +
                             (int64_t(row) - block.rect32Top) * block.rowBytes +
                             (int64_t(col) - block.rect32Left) * block.colBytes;
      uint8_t* kept = &pixels[(size_t(row) * size_t(width) + size_t(col)) * 4];
      for (int k = 0; k < planes && k < 16; ++k) {
        const int plane = block.planeMap[k];
        if (plane >= 0 && plane < 4) {
          // The position k selects the source byte and the plane selects the target: red, plane 0,
          // lands at offset 1.
          kept[keptOffset[plane]] = pixel[int64_t(k) * block.planeBytes];
        }
      }
    }
  }
}

}  // namespace mirelle::editor
