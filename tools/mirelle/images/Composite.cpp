#include "tools/mirelle/images/Composite.h"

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

// The canvas keeps fractions of 65535 between layers.
constexpr float SampleScale = 65535.0f;
constexpr float FromSample = 1.0f / 65535.0f;

// A sample rounded to the nearest of 255 levels, in integers.
uint8_t SampleToByte(uint16_t sample) {
  return uint8_t((uint32_t(sample) * 255u + 32767u) / 65535u);
}

uint16_t ToSample(float value) {
  return uint16_t(std::clamp(value, 0.0f, 1.0f) * SampleScale + 0.5f);
}

// One layer over the canvas so far (red, green, blue straight, then
// transparency), with the blend function fixed at compile time so that the
// loop over the pixels carries no choice of mode.
template <BlendMode Mode>
void CompositeLayerOnto(uint16_t* canvas, size_t count, const uint8_t* pixels,
                        float opacity) {
  const float* unit = Units().value;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* source = pixels + i * 4;
    const float as = unit[source[0]] * opacity;
    if (as <= 0.0f) continue;
    uint16_t* backdrop = canvas + i * 4;
    if (Mode == BlendMode::Normal && as >= 1.0f) {
      // An opaque source replaces the backdrop: its bytes as fractions of
      // 65535 (x 257), as the formulas below give them.
      for (int c = 0; c < 3; ++c) backdrop[c] = uint16_t(source[c + 1] * 257);
      backdrop[3] = 65535;
      continue;
    }
    const float ab = float(backdrop[3]) * FromSample;
    const float ao = as + ab * (1.0f - as);
    const float keep = (1.0f - as) * ab;
    for (int c = 0; c < 3; ++c) {
      const float cs = unit[source[c + 1]];
      const float cb = float(backdrop[c]) * FromSample;
      // Where the backdrop is transparent the source shows unblended.
      const float mixed = (1.0f - ab) * cs + ab * BlendChannel(Mode, cb, cs);
      backdrop[c] = ToSample((as * mixed + keep * cb) / ao);
    }
    backdrop[3] = ToSample(ao);
  }
}

using LayerCompositor = void (*)(uint16_t*, size_t, const uint8_t*, float);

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

FlattenCanvas::FlattenCanvas(int32_t width, int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      // Beyond what one object holds (size_t is 32 bits on Windows) the
      // canvas is out of memory, never one of a wrapped size.
      m_samples(
          editor::ImageBytesOrThrow(m_width, m_height, 4 * sizeof(uint16_t)) /
              sizeof(uint16_t),
          0) {}

void FlattenCanvas::Composite(const CompositeLayer& layer) {
  if (!layer.visible || layer.opacity == 0 || layer.pixels == nullptr) return;
  CompositorFor(layer.mode)(m_samples.data(), m_samples.size() / 4,
                            layer.pixels, float(layer.opacity) / 255.0f);
}

void FlattenCanvas::RowRgba(int32_t y, uint8_t* row) const {
  const uint16_t* samples = m_samples.data() + size_t(y) * size_t(m_width) * 4;
  for (int32_t x = 0; x < m_width; ++x) {
    const uint16_t* pixel = samples + size_t(x) * 4;
    uint8_t* out = row + size_t(x) * 4;
    const bool empty = pixel[3] == 0;
    for (int c = 0; c < 3; ++c) out[c] = empty ? 0 : SampleToByte(pixel[c]);
    out[3] = SampleToByte(pixel[3]);
  }
}

std::vector<uint8_t> FlattenLayers(
    int32_t width, int32_t height, const std::vector<CompositeLayer>& layers,
    const std::function<void(size_t done)>& layerDone) {
  FlattenCanvas canvas(width, height);
  for (size_t k = 0; k < layers.size(); ++k) {
    canvas.Composite(layers[k]);
    if (layerDone) layerDone(k + 1);
  }
  const size_t rowBytes = size_t(canvas.Width()) * 4;
  std::vector<uint8_t> rgba(
      editor::ImageBytesOrThrow(canvas.Width(), canvas.Height(), 4));
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    canvas.RowRgba(y, rgba.data() + size_t(y) * rowBytes);
  }
  return rgba;
}

}  // namespace mirelle::tool
