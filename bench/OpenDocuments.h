// The documents the open benchmarks read: the painting (8 layers of
// 1600 x 1200, blocks about 14 times smaller than their layers), 8 layers
// of noise (blocks barely smaller than their layers: one or two attempts)
// and 64 small layers of 200 x 150 on a 1600 x 1200 canvas. Each with its
// file, its LAYR blocks, the bytes each block expands to and where each
// layer lies on the canvas (of the painting's size for all three).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::bench {

// Where a layer lies on the canvas.
struct LayerRect {
  int32_t x, y, width, height;
};

struct OpenDocument {
  std::string name;
  std::vector<uint8_t> file;
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<int64_t> layerBytes;
  std::vector<LayerRect> rects;  // one per block
};

enum DocumentKind : int {
  PaintingKind = 0,
  NoiseKind = 1,
  SmallLayersKind = 2
};

// Made once, then shared by every benchmark.
const OpenDocument& DocumentOf(int kind);

}  // namespace mirelle::bench
