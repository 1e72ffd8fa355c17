#include "tools/mirelle/Composite.h"

#include <algorithm>
#include <cmath>

#include "editor/ImageBytes.h"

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

// The 256 values of a byte as fractions of 255.
struct UnitTable {
  float value[256];
  UnitTable() {
    for (int i = 0; i < 256; ++i) value[i] = float(i) / 255.0f;
  }
};
const UnitTable& Units() {
  static const UnitTable table;
  return table;
}

// One layer over the canvas so far (red, green, blue straight, then
// transparency), with the blend function fixed at compile time so that the
// loop over the pixels carries no choice of mode.
template <BlendMode Mode>
void CompositeLayerOnto(std::vector<float>& canvas, const uint8_t* pixels,
                        float opacity) {
  const float* unit = Units().value;
  const size_t count = canvas.size() / 4;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* source = pixels + i * 4;
    const float as = unit[source[0]] * opacity;
    if (as <= 0.0f) continue;
    float* backdrop = &canvas[i * 4];
    const float ab = backdrop[3];
    const float ao = as + ab * (1.0f - as);
    const float keep = (1.0f - as) * ab;
    for (int c = 0; c < 3; ++c) {
      const float cs = unit[source[c + 1]];
      const float cb = backdrop[c];
      // Where the backdrop is transparent the source shows unblended.
      const float mixed = (1.0f - ab) * cs + ab * BlendChannel(Mode, cb, cs);
      backdrop[c] = (as * mixed + keep * cb) / ao;
    }
    backdrop[3] = ao;
  }
}

using LayerCompositor = void (*)(std::vector<float>&, const uint8_t*, float);

LayerCompositor CompositorFor(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal:
      return CompositeLayerOnto<BlendMode::Normal>;
    case BlendMode::Darken:
      return CompositeLayerOnto<BlendMode::Darken>;
    case BlendMode::Multiply:
      return CompositeLayerOnto<BlendMode::Multiply>;
    case BlendMode::Lighten:
      return CompositeLayerOnto<BlendMode::Lighten>;
    case BlendMode::Screen:
      return CompositeLayerOnto<BlendMode::Screen>;
    case BlendMode::LinearDodge:
      return CompositeLayerOnto<BlendMode::LinearDodge>;
    case BlendMode::Overlay:
      return CompositeLayerOnto<BlendMode::Overlay>;
    case BlendMode::Difference:
      return CompositeLayerOnto<BlendMode::Difference>;
    case BlendMode::Subtract:
      return CompositeLayerOnto<BlendMode::Subtract>;
  }
  return CompositeLayerOnto<BlendMode::Normal>;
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

std::vector<uint8_t> FlattenLayers(
    int32_t width, int32_t height, const std::vector<CompositeLayer>& layers,
    const std::function<void(size_t done)>& layerDone) {
  // The float canvas's bytes must fit one object too (bad_alloc otherwise).
  const size_t count =
      editor::ImageBytesOrThrow(width, height, 4 * sizeof(float)) /
      (4 * sizeof(float));
  // The canvas so far: red, green, blue (straight) and transparency.
  std::vector<float> canvas(count * 4, 0.0f);
  for (size_t k = 0; k < layers.size(); ++k) {
    const CompositeLayer& layer = layers[k];
    if (layer.visible && layer.opacity != 0 && layer.pixels != nullptr) {
      CompositorFor(layer.mode)(canvas, layer.pixels,
                                float(layer.opacity) / 255.0f);
    }
    if (layerDone) layerDone(k + 1);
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
