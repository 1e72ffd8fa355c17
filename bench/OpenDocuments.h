// The documents the open benchmarks read: the painting (8 layers of
// 1600 x 1200, blocks about 14 times smaller than their layers), 8 layers
// of noise (blocks barely smaller than their layers: one or two attempts)
// 64 small layers of 200 x 150 on a 1600 x 1200 canvas, and one large
// layer of 4000 x 4000 (the painting's layers side by side). Each with its
// file, its LAYR blocks, the bytes each block expands to, its canvas and
// where each layer lies on it.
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
  int32_t canvasWidth = 0;
  int32_t canvasHeight = 0;
};

enum DocumentKind : int {
  PaintingKind = 0,
  NoiseKind = 1,
  SmallLayersKind = 2,
  LargeLayerKind = 3
};

// Made once, then shared by every benchmark.
const OpenDocument& DocumentOf(int kind);

}  // namespace mirelle::bench
