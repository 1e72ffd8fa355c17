#include "tools/mirelle/Composite.h"

#include <algorithm>
#include <cmath>

namespace mirelle::tool {
namespace {

float Multiply(float b, float s) { return b * s; }
float Screen(float b, float s) { return b + s - b * s; }

// Hard light with the roles of backdrop and source swapped.
float Overlay(float b, float s) {
  return b <= 0.5f ? Multiply(s, 2.0f * b) : Screen(s, 2.0f * b - 1.0f);
}

uint8_t ToByte(float value) {
  return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

float BlendChannel(BlendMode mode, float b, float s) {
  switch (mode) {
    case BlendMode::Normal:
      return s;
    case BlendMode::Darken:
      return std::min(b, s);
    case BlendMode::Multiply:
      return Multiply(b, s);
    case BlendMode::Lighten:
      return std::max(b, s);
    case BlendMode::Screen:
      return Screen(b, s);
    case BlendMode::LinearDodge:
      return std::min(1.0f, b + s);
    case BlendMode::Overlay:
      return Overlay(b, s);
    case BlendMode::Difference:
      return std::fabs(b - s);
    case BlendMode::Subtract:
      return std::max(0.0f, b - s);
  }
  return s;
}

std::vector<uint8_t> FlattenLayers(int32_t width, int32_t height,
                                   const std::vector<CompositeLayer>& layers) {
  const size_t count = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
  // The canvas so far: red, green, blue (straight) and transparency.
  std::vector<float> canvas(count * 4, 0.0f);
  for (const CompositeLayer& layer : layers) {
    if (!layer.visible || layer.opacity == 0 || layer.pixels == nullptr) {
      continue;
    }
    const float opacity = float(layer.opacity) / 255.0f;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* source = layer.pixels + i * 4;
      const float as = float(source[0]) / 255.0f * opacity;
      if (as <= 0.0f) continue;
      float* backdrop = &canvas[i * 4];
      const float ab = backdrop[3];
      const float ao = as + ab * (1.0f - as);
      for (int c = 0; c < 3; ++c) {
        const float cs = float(source[c + 1]) / 255.0f;
        const float cb = backdrop[c];
        // Where the backdrop is transparent the source shows unblended.
        const float mixed =
            (1.0f - ab) * cs + ab * BlendChannel(layer.mode, cb, cs);
        backdrop[c] = (as * mixed + (1.0f - as) * ab * cb) / ao;
      }
      backdrop[3] = ao;
    }
  }
  std::vector<uint8_t> rgba(count * 4);
  for (size_t i = 0; i < count; ++i) {
    const float* pixel = &canvas[i * 4];
    const bool empty = pixel[3] <= 0.0f;
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = empty ? 0 : ToByte(pixel[c]);
    rgba[i * 4 + 3] = ToByte(pixel[3]);
  }
  return rgba;
}

}  // namespace mirelle::tool
