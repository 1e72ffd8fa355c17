// The documents the open benchmarks read: the painting (8 layers of
// 1600 x 1200, blocks about 14 times smaller than their layers), 8 layers
// of noise (blocks barely smaller than their layers: one or two attempts)
// and 64 small layers of 200 x 150 on a 1600 x 1200 canvas. Each with its
// file, its LAYR blocks and the bytes each block expands to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::bench {

struct OpenDocument {
  std::string name;
  std::vector<uint8_t> file;
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<int64_t> layerBytes;
};

enum DocumentKind : int {
  PaintingKind = 0,
  NoiseKind = 1,
  SmallLayersKind = 2
};

// Made once, then shared by every benchmark.
const OpenDocument& DocumentOf(int kind);

}  // namespace mirelle::bench
