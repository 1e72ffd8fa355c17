// Images for the save tests: 8-bit RGBA layers whose samples tell where they
// are, and the four-character keys of the editor's blend modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/SaveSession.h"
#include "host/Protocol.h"

namespace mirelle::testing {

// Samples red, green, blue, transparency: (x, y, seed, x + y + seed).
inline editor::SaveLayer RgbaLayer(int32_t width, int32_t height, uint8_t seed,
                                   const std::string& name = "Layer") {
  editor::SaveLayer layer;
  layer.name = name;
  layer.samples.reserve(size_t(width) * size_t(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      layer.samples.insert(layer.samples.end(), {uint8_t(x), uint8_t(y), seed,
                                                 uint8_t(x + y + seed)});
    }
  }
  return layer;
}

// The editor's 8-bit RGB description (editor/SaveSession.h).
using editor::RgbaImage;

// The stored pixel (transparency, red, green, blue) of an RGBA sample set.
inline std::vector<uint8_t> StoredPixels(const editor::SaveLayer& layer) {
  std::vector<uint8_t> out;
  out.reserve(layer.samples.size());
  for (size_t i = 0; i + 3 < layer.samples.size(); i += 4) {
    out.insert(out.end(), {layer.samples[i + 3], layer.samples[i],
                           layer.samples[i + 1], layer.samples[i + 2]});
  }
  return out;
}

// A channel of one value over the whole image.
inline editor::SaveChannel WholeChannel(int32_t width, int32_t height,
                                        uint8_t value) {
  editor::SaveChannel channel;
  channel.bounds = Rect32{0, 0, height, width};
  channel.bytes.assign(size_t(width) * size_t(height), value);
  return channel;
}

}  // namespace mirelle::testing
