/*
 * Encodes and decodes PNG in memory through libpng's simplified interface, with 8 bits per
 * channel. Both directions refuse images of more than MaxPngPixels and report failure as false
 * plus a text in `error`.
 */
#include "tools/mirelle/Png.h"

#include <png.h>

#include <cstring>

namespace mirelle::tool {
namespace {

// Frees libpng's state on every path out.
struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

std::string LibpngMessage(const png_image& image) {
  return std::string(image.message[0] != '\0' ? image.message
                                              : "libpng failed");
}

}  // namespace

bool EncodePng(int32_t width, int32_t height, const uint8_t* pixels,
               PixelOrder order, std::vector<uint8_t>& png,
               std::string& error) {
  // The product is taken in 64 bits because 65536 x 65536 would not fit in 32.
  if (width <= 0 || height <= 0 ||
      int64_t(width) * int64_t(height) > MaxPngPixels) {
    error = "image of " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels cannot be written as PNG";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = order == PixelOrder::Argb ? PNG_FORMAT_ARGB : PNG_FORMAT_RGBA;
  ImageGuard guard{&image};
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0,
                                 nullptr)) {
    error = LibpngMessage(image);
    return false;
  }
  png.resize(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels, 0,
                                 nullptr)) {
    error = LibpngMessage(image);
    return false;
  }
  // `size` now holds the bytes actually written, so the buffer is cut to the finished PNG.
  png.resize(size);
  return true;
}

bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image,
               std::string& error) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  // The zeroed struct gives the guard nothing to free when an empty input returns before any read
  // has begun.
  ImageGuard guard{&info};
  if (png.empty() ||
      !png_image_begin_read_from_memory(&info, png.data(), png.size())) {
    error = png.empty() ? std::string("empty file") : LibpngMessage(info);
    return false;
  }
  // Only the header has been read here, so an excessive size is refused before the pixel buffer is
  // allocated.
  if (int64_t(info.width) * int64_t(info.height) > MaxPngPixels) {
    error = "PNG of " + std::to_string(info.width) + " x " +
            std::to_string(info.height) + " pixels is larger than " +
            std::to_string(MaxPngPixels) + " pixels";
    return false;
  }
  // Asks libpng to convert palette, grey or 16-bit input to RGBA. It must be set before
  // PNG_IMAGE_SIZE, which computes the buffer size from it.
  info.format = PNG_FORMAT_RGBA;
  // Makes libpng take 16-bit samples without gamma information as sRGB rather than linear, which
  // would change their brightness.
  info.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(info));
  if (!png_image_finish_read(&info, nullptr, rgba.data(), 0, nullptr)) {
    error = LibpngMessage(info);
    return false;
  }
  // The caller's image is touched only after a complete decode.
  image.width = int32_t(info.width);
  image.height = int32_t(info.height);
  image.rgba = std::move(rgba);
  return true;
}

}  // namespace mirelle::tool
