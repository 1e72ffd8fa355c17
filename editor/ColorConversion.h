// The conversions our editor's colour-space suite performs.
#pragma once

#include <cstdint>

namespace mirelle::editor {

// Converts `count` 4-byte colours of `space` in place to RGB (space 0), the
// count taken as an unsigned 16-bit number. The bytes of a colour, as the
// module places an image's 8-bit samples s0, s1, ... before convert8:
//   gray (4):  0, 0, 0, s0           CMYK (2): s0, s1, s2, s3 (255 = full ink)
//   HSL (5):   0, hue, sat, light    HSB (1):  0, hue, sat, brightness
//   Lab (3):   0, L, a + 128, b + 128 (L 0..255 meaning 0..100; D65, sRGB)
// Hue 0..255 covers 0..360 degrees. Red, green and blue land in bytes 1 to 3;
// byte 0 is for the module to set. Other spaces are left as they are.
int32_t ConvertColorsToRgb(int32_t space, uint8_t* colors, int16_t count);
// 16-bit samples (0..32768) and 32-bit float samples (0..1) to bytes.
int32_t Convert16To8(const uint16_t* samples, uint8_t* bytes, int16_t count);
int32_t Convert32To8(const float* samples, uint8_t* bytes, int16_t count);

}  // namespace mirelle::editor
