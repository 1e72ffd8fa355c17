// The benchmark document: 8 layers of 1600 x 1200 painted content (an
// opaque gradient background, then soft strokes over transparency), as the
// editor delivers it (8-bit RGBA) and as the module stores it (4-byte
// pixels: transparency, red, green, blue).
#pragma once

#include <cstdint>
#include <vector>

#include "editor/SaveSession.h"

namespace mirelle::bench {

constexpr int32_t PaintingWidth = 1600;
constexpr int32_t PaintingHeight = 1200;
constexpr int PaintingLayers = 8;
constexpr int64_t LayerBytes = int64_t(PaintingWidth) * PaintingHeight * 4;

struct Painting {
  editor::SaveImage image;                   // what the editor saves
  std::vector<std::vector<uint8_t>> stored;  // each layer, stored layout
  std::vector<std::vector<uint8_t>> rgba;    // each layer, 8-bit RGBA
};

// Made once, then shared by every benchmark.
const Painting& ThePainting();

// The module's file of the painting (saved once through the module) and
// its LAYR blocks, in layer order.
const std::vector<uint8_t>& PaintingFile();
const std::vector<std::vector<uint8_t>>& PaintingBlocks();
// The LAYR blocks of a module's file, in layer order (a block that runs
// past the end of the file is left out).
std::vector<std::vector<uint8_t>> BlocksOf(const std::vector<uint8_t>& file);

}  // namespace mirelle::bench
