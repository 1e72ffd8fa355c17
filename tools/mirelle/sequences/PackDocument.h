// The document that `pack` hands to the save sequence: one 8-bit RGBA layer
// per PNG, the first at the bottom, on a canvas as wide as the widest input
// and as tall as the tallest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/SaveSession.h"
#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/images/Png.h"

namespace mirelle::tool {

struct PackInput {
  std::string name;
  RgbaImage image;
  bool visible = true;
  uint8_t opacity = 255;
  BlendMode mode = BlendMode::Normal;
};

// "sky" for "art/sky.png".
std::string LayerNameFromPath(const std::string& path);

// RGB, 8 bits, four planes with transparency in the fourth; each input at
// the top left of its layer, transparent elsewhere, kept at its own size
// (the save session places it as the module asks for the layer's pixels).
// Takes the inputs' pixels.
editor::SaveImage BuildPackImage(std::vector<PackInput>& inputs,
                                 const BlendKeys& keys);

}  // namespace mirelle::tool
