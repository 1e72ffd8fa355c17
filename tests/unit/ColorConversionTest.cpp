// Our editor's colour-space conversions to RGB, on colours laid out as the
// module hands them to convert8, against known values of the standard
// formulas.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "editor/ColorConversion.h"
#include "host/SuiteTables.h"

namespace mirelle::editor {
namespace {

// Runs the editor's colour conversions on small fixed inputs and compares the bytes they produce.
// ConvertColorsToRgb works in place on four-byte colours and leaves red, green and blue in bytes 1
// to 3, whichever space they came from. Separate tests check how it reads its count and how 16-bit
// and float samples are reduced to bytes.
struct ColorCase {
  const char* what;
  int32_t space;
  uint8_t bytes[4];  // as the module places them before convert8
  uint8_t rgb[3];    // expected red, green, blue
  int tolerance;
};

TEST(ColorConversionTest, ConvertsEachSpaceToRgb) {
  // Hue spans the whole byte, so 85 is 85 / 255 * 360 = 120 degrees. Lab a and b are stored with
  // 128 added: 208 and 195 stand for 80 and 67. HSL red expects 1 in green and blue because
  // lightness 128 is slightly above one half.
  const ColorCase cases[] = {
      {"gray", ColorSpaceGray, {0, 0, 0, 77}, {77, 77, 77}, 0},
      {"gray white", ColorSpaceGray, {0, 0, 0, 255}, {255, 255, 255}, 0},
      {"CMYK no ink", ColorSpaceCmyk, {0, 0, 0, 0}, {255, 255, 255}, 0},
      {"CMYK cyan", ColorSpaceCmyk, {255, 0, 0, 0}, {0, 255, 255}, 0},
      {"CMYK magenta and yellow",
       ColorSpaceCmyk,
       {0, 255, 255, 0},
       {255, 0, 0},
       0},
      {"CMYK black", ColorSpaceCmyk, {0, 0, 0, 255}, {0, 0, 0}, 0},
      {"CMYK half black", ColorSpaceCmyk, {0, 0, 0, 128}, {127, 127, 127}, 0},
      {"HSB red", ColorSpaceHsb, {0, 0, 255, 255}, {255, 0, 0}, 0},
      {"HSB green (120 degrees)",
       ColorSpaceHsb,
       {0, 85, 255, 255},
       {0, 255, 0},
       0},
      {"HSB blue (240 degrees)",
       ColorSpaceHsb,
       {0, 170, 255, 255},
       {0, 0, 255},
       0},
      {"HSB gray", ColorSpaceHsb, {0, 40, 0, 128}, {128, 128, 128}, 0},
      {"HSL red", ColorSpaceHsl, {0, 0, 255, 128}, {255, 1, 1}, 0},
      {"HSL white", ColorSpaceHsl, {0, 99, 255, 255}, {255, 255, 255}, 0},
      {"HSL black", ColorSpaceHsl, {0, 99, 255, 0}, {0, 0, 0}, 0},
      {"Lab white", ColorSpaceLab, {0, 255, 128, 128}, {255, 255, 255}, 1},
      {"Lab black", ColorSpaceLab, {0, 0, 128, 128}, {0, 0, 0}, 0},
      {"Lab middle gray",
       ColorSpaceLab,
       {0, 136, 128, 128},
       {127, 127, 127},
       1},
      // sRGB red is L 53.24, a 80.09, b 67.20.
      {"Lab red", ColorSpaceLab, {0, 136, 208, 195}, {255, 0, 0}, 6},
      {"RGB stays", ColorSpaceRgb, {0, 1, 2, 3}, {1, 2, 3}, 0},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The conversion overwrites its input, so each case works on a copy of the constant row.
    uint8_t colour[4] = {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
    EXPECT_EQ(ConvertColorsToRgb(c.space, colour, 1), 0);
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(std::abs(int(colour[k + 1]) - int(c.rgb[k])), c.tolerance)
          << "component " << k << ": " << int(colour[k + 1]);
    }
  }
}

TEST(ColorConversionTest, TheCountIsUnsigned16Bits) {
  std::vector<uint8_t> colours(4 * 40000);
  for (size_t i = 0; i < colours.size(); i += 4) colours[i + 3] = 9;
  // As int16_t, 40000 becomes -25536; a converter that took the sign at face value would convert
  // nothing.
  ConvertColorsToRgb(ColorSpaceGray, colours.data(), int16_t(uint16_t(40000)));
  // This is byte 1 of the last colour, which was 0 before; the gray 9 was set in byte 3 only.
  EXPECT_EQ(colours[colours.size() - 3], 9);  // the last colour converted too
}

TEST(ColorConversionTest, ReductionsTo8Bits) {
  // Full scale is 32768, not 65535: 16384 * 255 / 32768 = 127.5, which rounds up to 128, and
  // larger values stay at 255.
  const uint16_t wide[] = {0, 128, 16384, 32768, 65535};
  uint8_t bytes[5];
  Convert16To8(wide, bytes, 5);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5),
            (std::vector<uint8_t>{0, 1, 128, 255, 255}));
  // 0.5 gives 127.5 and rounds to 128; 2.0 and -1.0 are clamped to 255 and 0.
  const float floats[] = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f};
  Convert32To8(floats, bytes, 5);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 5),
            (std::vector<uint8_t>{0, 128, 255, 255, 0}));
}

}  // namespace
}  // namespace mirelle::editor
