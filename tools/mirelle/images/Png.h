// PNG files in memory with libpng: 8-bit RGBA out (with an sRGB chunk), and
// any PNG (grey, palette, 16-bit, interlaced) in as 8-bit RGBA.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirelle::tool {

// Byte order of the 4-byte pixels handed to EncodePng.
enum class PixelOrder {
  Rgba,  // red, green, blue, transparency
  Argb,  // transparency, red, green, blue (the module's stored order)
};

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // width x height x 4 bytes
};

// Larger inputs are refused before any pixel memory is taken.
constexpr int64_t MaxPngPixels = int64_t(1) << 26;

enum class PngCompression {
  // libpng's defaults: zlib level 6, the filter chosen row by row. The
  // smallest files, for layers that are kept.
  Compact,
  // The Paeth filter on every row and zlib's run-length strategy: several
  // times faster; as small for opaque painted images, up to half as large
  // again for layers with much transparency.
  Fast,
};

// "" when a PNG of width x height pixels can be written, else the reason.
std::string PngSizeRefusal(int32_t width, int32_t height);

// Row `y` of the image, width pixels of 4 bytes: its address where the
// image holds it, or `scratch` (room for one row) filled with it.
using PngRowSource = std::function<const uint8_t*(int32_t y, uint8_t* scratch)>;

// An 8-bit RGBA PNG of width x height pixels in `order`, its rows asked for
// one at a time from top to bottom; false (and the reason in `error`) when
// the size is refused or libpng fails.
bool EncodePngRows(int32_t width, int32_t height, const PngRowSource& rows,
                   PixelOrder order, std::vector<uint8_t>& png,
                   std::string& error,
                   PngCompression compression = PngCompression::Compact);

// An 8-bit RGBA PNG of width x height pixels in `order`; false (and the
// reason in `error`) when libpng fails.
bool EncodePng(int32_t width, int32_t height, const uint8_t* pixels,
               PixelOrder order, std::vector<uint8_t>& png, std::string& error,
               PngCompression compression = PngCompression::Compact);

// The size in the PNG's header, read without decoding; false (and why) when
// the bytes are no PNG or one larger than DecodePng takes.
bool ReadPngSize(const std::vector<uint8_t>& png, int32_t& width,
                 int32_t& height, std::string& error);

// Decodes a PNG into 8-bit RGBA with the samples as stored (16-bit ones
// rounded to 8 bits): gamma and colour-profile chunks are not applied, as
// painting programs read OpenRaster layers and the editor reads its own
// documents. PNGs above `maxPixels` (and MaxPngPixels) are refused from
// their header, before any pixel is inflated.
bool DecodePng(const std::vector<uint8_t>& png, RgbaImage& image,
               std::string& error, int64_t maxPixels = MaxPngPixels);

}  // namespace mirelle::tool
