#include "tools/mirelle/images/Png.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace mirelle::tool {
namespace {

// Frees libpng's state on every path out.
struct ImageGuard {
  png_image* image;
  ~ImageGuard() { png_image_free(image); }
};

// Where the encoder writes: the output, libpng's message, and whether the
// output could not grow.
struct WriteTarget {
  std::vector<uint8_t>* bytes;
  char message[128];
  bool outOfMemory;
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    target->bytes->insert(target->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  // Out of the handler first: libpng leaves by longjmp.
  if (failed) {
    target->outOfMemory = true;
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* target = static_cast<WriteTarget*>(png_get_error_ptr(png));
  std::snprintf(target->message, sizeof target->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng's write interface. Between setjmp and a longjmp of libpng's there
// is no object with a destructor here: the output lives with the caller.
bool WritePng(int32_t width, int32_t height, const PngRowSource& rows,
              uint8_t* row, PixelOrder order, PngCompression compression,
              WriteTarget& target) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target,
                                            OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &target, Append, NoFlush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (compression == PngCompression::Fast) {
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_write_info(png, info);
  if (order == PixelOrder::Argb) png_set_swap_alpha(png);
  for (int32_t y = 0; y < height; ++y) {
    png_write_row(png, rows(y, row));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string LibpngMessage(const png_image& image) {
  return std::string(image.message[0] != '\0' ? image.message
                                              : "libpng failed");
}

}  // namespace

std::string PngSizeRefusal(int32_t width, int32_t height) {
  if (width > 0 && height > 0 &&
      int64_t(width) * int64_t(height) <= MaxPngPixels) {
    return "";
  }
  return "image of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels cannot be written as PNG";
}

bool EncodePngRows(int32_t width, int32_t height, const PngRowSource& rows,
                   PixelOrder order, std::vector<uint8_t>& png,
                   std::string& error, PngCompression compression) {
  error = PngSizeRefusal(width, height);
  if (!error.empty()) return false;
  png.clear();
  // The row lives here, outside the function libpng may leave by longjmp.
  std::vector<uint8_t> row(size_t(width) * 4);
  WriteTarget target{&png, {}, false};
  if (!WritePng(width, height, rows, row.data(), order, compression, target)) {
    error = target.outOfMemory          ? std::string("out of memory")
            : target.message[0] != '\0' ? std::string(target.message)
                                        : std::string("libpng failed");
    png.clear();
    return false;
  }
  return true;
}

bool EncodePng(int32_t width, int32_t height, const uint8_t* pixels,
               PixelOrder order, std::vector<uint8_t>& png, std::string& error,
               PngCompression compression) {
  const size_t rowBytes = size_t(width > 0 ? width : 0) * 4;
  return EncodePngRows(
      width, height,
      [&](int32_t y, uint8_t*) { return pixels + size_t(y) * rowBytes; }, order,
      png, error, compression);
}

bool ReadPngSize(const std::vector<uint8_t>& png, int32_t& width,
                 int32_t& height, std::string& error) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&info};
  if (png.empty() ||
      !png_image_begin_read_from_memory(&info, png.data(), png.size())) {
    error = png.empty() ? std::string("empty file") : LibpngMessage(info);
    return false;
  }
  if (int64_t(info.width) * int64_t(info.height) > MaxPngPixels) {
    error = "PNG of " + std::to_string(info.width) + " x " +
            std::to_string(info.height) + " pixels is larger than " +
            std::to_string(MaxPngPixels) + " pixels";
    return false;
  }
  width = int32_t(info.width);
  height = int32_t(info.height);
  return true;
}

bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image,
               std::string& error) {
  png_image info;
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&info};
  if (png.empty() ||
      !png_image_begin_read_from_memory(&info, png.data(), png.size())) {
    error = png.empty() ? std::string("empty file") : LibpngMessage(info);
    return false;
  }
  if (int64_t(info.width) * int64_t(info.height) > MaxPngPixels) {
    error = "PNG of " + std::to_string(info.width) + " x " +
            std::to_string(info.height) + " pixels is larger than " +
            std::to_string(MaxPngPixels) + " pixels";
    return false;
  }
  info.format = PNG_FORMAT_RGBA;
  info.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(info));
  if (!png_image_finish_read(&info, nullptr, rgba.data(), 0, nullptr)) {
    error = LibpngMessage(info);
    return false;
  }
  image.width = int32_t(info.width);
  image.height = int32_t(info.height);
  image.rgba = std::move(rgba);
  return true;
}

}  // namespace mirelle::tool
