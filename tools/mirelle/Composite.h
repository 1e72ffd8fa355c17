// Flattening of layers: each layer's opacity scales its transparency, its
// blend mode mixes it with what lies below (the separable blend functions of
// W3C "Compositing and Blending Level 1"), and source-over composites it.
// Computed in floating point and rounded to 8 bits once, at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/mirelle/BlendModes.h"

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

// Composites the visible layers, the first at the bottom, over a transparent
// canvas; returns width x height pixels of 4 bytes: red, green, blue,
// transparency (straight, not multiplied by transparency).
// `layerDone`, when given, is called with the count of layers done so far.
std::vector<uint8_t> FlattenLayers(
    int32_t width, int32_t height, const std::vector<CompositeLayer>& layers,
    const std::function<void(size_t done)>& layerDone = nullptr);

}  // namespace mirelle::tool
