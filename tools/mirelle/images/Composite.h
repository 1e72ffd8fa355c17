// Flattening of layers: each layer's opacity scales its transparency, its
// blend mode mixes it with what lies below (the separable blend functions of
// W3C "Compositing and Blending Level 1"), and source-over composites it.
// Each pixel is computed in floating point; between layers the canvas keeps
// 16 bits per sample, and it is rounded to 8 bits once, at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/HeldCanvas.h"
#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

struct CompositeLayer {
  // width x height pixels of 4 bytes: transparency, red, green, blue.
  const uint8_t* pixels = nullptr;
  bool visible = true;
  uint8_t opacity = 255;
  BlendMode mode = BlendMode::Normal;
};

// B(backdrop, source) for colour values in 0..1.
float BlendChannel(BlendMode mode, float backdrop, float source);

// The canvas that layers are composited onto one at a time, as they arrive:
// red, green, blue (straight) and transparency, 16 bits each, twice the size
// of the 8-bit result.
class FlattenCanvas {
 public:
  // A transparent canvas; width and height are at least 0.
  FlattenCanvas(int32_t width, int32_t height);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }

  // Composites `layer` (width x height pixels) over the canvas so far; a
  // hidden layer, one of opacity 0 or without pixels changes nothing.
  void Composite(const CompositeLayer& layer);

  // Row `y` rounded to 8 bits: width pixels of red, green, blue,
  // transparency; a transparent pixel is transparent black.
  void RowRgba(int32_t y, uint8_t* row) const;

 private:
  int32_t m_width;
  int32_t m_height;
  editor::HeldCanvas<uint16_t> m_samples;
};

// Composites the visible layers, the first at the bottom, over a transparent
// canvas; returns width x height pixels of 4 bytes: red, green, blue,
// transparency (straight, not multiplied by transparency).
// `layerDone`, when given, is called with the count of layers done so far.
std::vector<uint8_t> FlattenLayers(
    int32_t width, int32_t height, const std::vector<CompositeLayer>& layers,
    const std::function<void(size_t done)>& layerDone = nullptr);

}  // namespace mirelle::tool
