// Square documents for the open's memory at large sizes and for the largest
// square that a 32-bit process opens: `side` x `side` pixels, two layers
// (an opaque gradient, then discs over transparency), each one zlib stream
// of the whole canvas at level 6, as the module writes its blocks. Made row
// by row, so that no layer is ever held uncompressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::bench {

constexpr int SquareLayers = 2;

// The file of the square document.
std::vector<uint8_t> SquareFile(int32_t side);
// Whether `canvas` (stored layout) is layer `layer` of the square of
// `side`, tested at a few thousand pixels spread over it.
bool IsSquareLayer(const uint8_t* canvas, int32_t side, int layer);

}  // namespace mirelle::bench
