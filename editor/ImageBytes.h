// The bytes of an image held in this process: width x height pixels of
// `pixelBytes` bytes each, negative sides counting as 0. size_t has 32 bits
// in the Windows build, where 65536 x 65536 x 4 wraps to 0, and no object
// can be larger than PTRDIFF_MAX bytes (2^31 - 1 a side x 4 passes 2^63):
// the product is checked, never wrapped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>

namespace mirelle::editor {

// Nothing when the bytes are more than one object can hold.
inline std::optional<size_t> ImageBytes(int64_t width, int64_t height,
                                        size_t pixelBytes) {
  const uint64_t w = width > 0 ? uint64_t(width) : 0;
  const uint64_t h = height > 0 ? uint64_t(height) : 0;
  size_t pixels = 0;
  size_t bytes = 0;
  if (__builtin_mul_overflow(w, h, &pixels) ||
      __builtin_mul_overflow(pixels, pixelBytes, &bytes) ||
      bytes > size_t(PTRDIFF_MAX)) {
    return std::nullopt;
  }
  return bytes;
}

// The same, or std::bad_alloc: an image this process cannot hold.
inline size_t ImageBytesOrThrow(int64_t width, int64_t height,
                                size_t pixelBytes) {
  const std::optional<size_t> bytes = ImageBytes(width, height, pixelBytes);
  if (!bytes) throw std::bad_alloc();
  return *bytes;
}

}  // namespace mirelle::editor
