/*
 * Builds a fixed document of four layers whose pixels are computed from their coordinates alone,
 * so repeated calls give the same content. MakeLayer sets a layer's properties, sizes its samples
 * and runs a small function at each pixel; SampleDocument appends the results in order. Only the
 * hills carry a mask, and only the checkered overlay is invisible.
 */
#include "editor/SampleDocument.h"

#include <algorithm>
#include <cstdint>

#include "host/Protocol.h"

namespace mirelle::editor {
namespace {

constexpr int32_t SampleWidth = 2400;
constexpr int32_t SampleHeight = 1000;

// Fills one 8-bit RGBA layer (samples red, green, blue, transparency) from
// `pixel(x, y, rgba)`.
template <typename PixelFunction>
SaveLayer MakeLayer(const char* name, uint8_t opacity, uint32_t blendKey,
                    bool visible, PixelFunction pixel) {
  SaveLayer layer;
  layer.name = name;
  layer.opacity = opacity;
  layer.blendKey = blendKey;
  layer.visible = visible;
  layer.samples.resize(size_t(SampleWidth) * SampleHeight * 4);
  uint8_t* out = layer.samples.data();
  for (int32_t y = 0; y < SampleHeight; ++y) {
    // The output pointer advances with x in row order, so the function writes just the four bytes
    // of its own pixel.
    for (int32_t x = 0; x < SampleWidth; ++x, out += 4) pixel(x, y, out);
  }
  return layer;
}

// Maps 0 to 0 and range - 1 to 255, rounding down: row 500 of 1000 gives 500 * 255 / 999 = 127.
// The range must be above 1, or the division is by zero.
uint8_t Ramp(int32_t value, int32_t range) {
  return uint8_t(int64_t(value) * 255 / (range - 1));
}

}  // namespace

SaveImage SampleDocument() {
  SaveImage image = RgbaImage(SampleWidth, SampleHeight);

  // An opaque sky: blue at the top to a warm horizon.
  image.layers.push_back(MakeLayer("Hintergrund \xE2\x80\x93 Fond", 255,
                                   FourCharCode("Nrml"), true,
                                   [](int32_t x, int32_t y, uint8_t* p) {
                                     const uint8_t t = Ramp(y, SampleHeight);
                                     // The top row, t = 0, is 40, 90, 200 and the bottom row, t =
                                     // 255, is 240, 170, 80.
                                     p[0] = uint8_t(40 + t * 200 / 255);
                                     p[1] = uint8_t(90 + t * 80 / 255);
                                     p[2] = uint8_t(200 - t * 120 / 255);
                                     p[3] = 255;
                                     (void)x;
                                   }));

  // Clouds: soft discs whose transparency falls off from their centres.
  image.layers.push_back(MakeLayer(
      "Wolken \xE2\x98\x81", 200, FourCharCode("Scrn"), true,
      [](int32_t x, int32_t y, uint8_t* p) {
        static const int32_t centres[][3] = {
            {400, 250, 180}, {1100, 180, 240}, {1900, 320, 200}};
        int32_t best = 0;
        for (const auto& c : centres) {
          const int64_t dx = x - c[0], dy = y - c[1];
          const int64_t d2 = dx * dx + dy * dy, r2 = int64_t(c[2]) * c[2];
          // Squared distances avoid a root: 90 pixels from the centre of the disc of radius 180,
          // 8100 * 255 / 32400 is 63, which leaves 192. Outside the discs the value stays 0.
          if (d2 < r2)
            best = std::max<int32_t>(best, int32_t(255 - d2 * 255 / r2));
        }
        p[0] = p[1] = p[2] = 245;
        p[3] = uint8_t(best);
      }));

  // Hills, faded in from the left by a mask.
  SaveLayer hills = MakeLayer(
      "\xC3\x89"
      "bauche \xC2\xAB"
      "Esquisse\xC2\xBB",
      128, FourCharCode("Mltp"), true, [](int32_t x, int32_t y, uint8_t* p) {
        // A zigzag with a period of 600 columns: the ridge is at row 650 for x = 0, reaches 750 at
        // x = 300 and is back at 650 by x = 599.
        const int32_t ridge =
            650 + int32_t((x % 600 < 300 ? x % 300 : 300 - x % 300) / 3);
        const bool ground = y >= ridge;
        p[0] = ground ? 60 : 0;
        p[1] = ground ? 140 : 0;
        p[2] = ground ? 70 : 0;
        p[3] = ground ? 255 : 0;
      });
  hills.hasMask = true;
  hills.mask.bounds = Rect32{0, 0, SampleHeight, SampleWidth};
  // One byte per pixel over the whole canvas, matching the bounds above.
  hills.mask.bytes.resize(size_t(SampleWidth) * SampleHeight);
  for (int32_t y = 0; y < SampleHeight; ++y) {
    for (int32_t x = 0; x < SampleWidth; ++x) {
      // Column 0 gets 0, column 1200 gets 127 and the last column gets 255.
      hills.mask.bytes[size_t(y) * SampleWidth + x] = Ramp(x, SampleWidth);
    }
  }
  image.layers.push_back(std::move(hills));

  // A hidden checkered overlay.
  image.layers.push_back(MakeLayer(
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\xAC\xE3\x82\xA4"
      "\xE3\x83\xA4\xE3\x83\xBC",
      64, FourCharCode("Ovrl"), false, [](int32_t x, int32_t y, uint8_t* p) {
        // Squares of 100 pixels: the one at the origin has the sum 0 and is dark, and its
        // neighbours to the right and below have 1 and are light.
        const bool dark = ((x / 100) + (y / 100)) % 2 == 0;
        p[0] = p[1] = p[2] = dark ? 64 : 192;
        p[3] = 255;
      }));
  return image;
}

}  // namespace mirelle::editor
