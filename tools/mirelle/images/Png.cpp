#include "tools/mirelle/images/Png.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace mirelle::tool {
namespace {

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

// Where the decoder reads from, and libpng's message when it fails.
struct ReadSource {
  const uint8_t* bytes;
  size_t size;
  size_t offset;
  char message[128];
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) {
    png_error(png, "the PNG ends early");
  }
  std::memcpy(data, source->bytes + source->offset, length);
  source->offset += length;
}

void OnReadError(png_structp png, png_const_charp message) {
  auto* source = static_cast<ReadSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

// The header read and the transformations set that give 8-bit RGBA with
// the samples as stored: no gamma or colour-profile conversion (the gAMA,
// cHRM, sRGB and iCCP chunks are not applied), as painting programs read
// their layers. Between setjmp and a longjmp of libpng's there is no object
// with a destructor here.
bool ReadPngHeader(ReadSource& source, png_structp& png, png_infop& info,
                   png_uint_32& width, png_uint_32& height) {
  png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnReadError,
                               OnWarning);
  if (png == nullptr) return false;
  info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &source, ReadFromMemory);
  // libpng's own limits stay (sides of at most a million pixels, chunks of
  // at most 8 MB), as its simplified reader had them.
  png_read_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY ||
      colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (!(colorType & PNG_COLOR_MASK_ALPHA)) {
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == size_t(width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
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

namespace {

// libpng's reader on `png` with its header read and its size within
// `maxPixels`; false with the reason, nothing left to destroy.
bool OpenPngHeader(const std::vector<uint8_t>& png, int64_t maxPixels,
                   ReadSource& source, png_structp& reader, png_infop& info,
                   png_uint_32& width, png_uint_32& height,
                   std::string& error) {
  if (png.empty()) {
    error = "empty file";
    return false;
  }
  source = ReadSource{png.data(), png.size(), 0, {}};
  if (!ReadPngHeader(source, reader, info, width, height)) {
    error = source.message[0] != '\0' ? source.message : "libpng failed";
    png_destroy_read_struct(&reader, &info, nullptr);
    return false;
  }
  const int64_t most = std::min(maxPixels, MaxPngPixels);
  if (int64_t(width) * int64_t(height) > most) {
    png_destroy_read_struct(&reader, &info, nullptr);
    error = "PNG of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is larger than " + std::to_string(most) + " pixels";
    return false;
  }
  return true;
}

}  // namespace

bool ReadPngSize(const std::vector<uint8_t>& png, int32_t& width,
                 int32_t& height, std::string& error) {
  ReadSource source{};
  png_structp reader = nullptr;
  png_infop info = nullptr;
  png_uint_32 w = 0, h = 0;
  if (!OpenPngHeader(png, MaxPngPixels, source, reader, info, w, h, error)) {
    return false;
  }
  png_destroy_read_struct(&reader, &info, nullptr);
  width = int32_t(w);
  height = int32_t(h);
  return true;
}

bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image,
               std::string& error, int64_t maxPixels) {
  ReadSource source{};
  png_structp reader = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0, height = 0;
  if (!OpenPngHeader(png, maxPixels, source, reader, info, width, height,
                     error)) {
    return false;
  }
  const int64_t pixels = int64_t(width) * int64_t(height);
  std::vector<uint8_t> rgba;
  std::vector<uint8_t*> rows;
  try {
    rgba.resize(size_t(pixels) * 4);
    rows.resize(height);
  } catch (...) {
    // Out of memory goes on up, as everywhere in the tool.
    png_destroy_read_struct(&reader, &info, nullptr);
    throw;
  }
  for (png_uint_32 y = 0; y < height; ++y) {
    rows[y] = rgba.data() + size_t(y) * size_t(width) * 4;
  }
  const bool read = ReadPngRows(reader, rows.data());
  png_destroy_read_struct(&reader, &info, nullptr);
  if (!read) {
    error = source.message[0] != '\0' ? source.message : "libpng failed";
    return false;
  }
  image.width = int32_t(width);
  image.height = int32_t(height);
  image.rgba = std::move(rgba);
  return true;
}

}  // namespace mirelle::tool
