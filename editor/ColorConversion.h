// The conversions our editor's colour-space suite performs.
#pragma once

#include <cstdint>

namespace mirelle::editor {

// Converts `count` 4-byte colours of `space` in place to RGB (space 0).
int32_t ConvertColorsToRgb(int32_t space, uint8_t* colors, int16_t count);
// 16-bit samples (0..32768) and 32-bit float samples (0..1) to bytes.
int32_t Convert16To8(const uint16_t* samples, uint8_t* bytes, int16_t count);
int32_t Convert32To8(const float* samples, uint8_t* bytes, int16_t count);

}  // namespace mirelle::editor
