/*
 * Generates square test documents from a formula and checks opened canvases against the same
 * formula. Both directions go through SquarePixel, so no reference copy of the pixels is needed,
 * and a change to the pattern reaches file and check together.
 */
#include "bench/Squares.h"

#include <zlib.h>

#include <string>

#include "tests/support/MirelleFileBuilder.h"

namespace mirelle::bench {
namespace {

// Pixel (x, y) of layer `layer`, stored layout (transparency, red, green,
// blue).
void SquarePixel(int32_t side, int layer, int32_t x, int32_t y, uint8_t* out) {
  if (layer == 0) {
    out[0] = 255;
    out[1] = uint8_t(int64_t(x) * 255 / side);
    out[2] = uint8_t(int64_t(y) * 255 / side);
    // Wraps at 256: a sum of 29 gives 261, stored as 5.
    out[3] = uint8_t((x / 64 + y / 64) * 9);
    return;
  }
  // Discs of radius 40 on a grid of 100, in a colour per disc.
  const int32_t dx = x % 100 - 50;
  const int32_t dy = y % 100 - 50;
  const bool inside = dx * dx + dy * dy < 40 * 40;
  // Fades from 255 at the centre. The squared distance is at most 1599 inside, so the value stays
  // at 255 - 228 = 27 or more and no disc pixel is fully transparent.
  out[0] = inside ? uint8_t(255 - (dx * dx + dy * dy) / 7) : 0;
  out[1] = inside ? uint8_t(x / 100 * 37) : 0;
  out[2] = inside ? uint8_t(y / 100 * 53) : 0;
  out[3] = inside ? 200 : 0;
}

std::vector<uint8_t> SquareBlock(int32_t side, int layer) {
  z_stream stream{};
  deflateInit(&stream, 6);
  std::vector<uint8_t> row(size_t(side) * 4);
  std::vector<uint8_t> block;
  std::vector<uint8_t> out(1 << 20);
  // One pass more than there are rows: the last brings no input and finishes the stream.
  for (int32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    if (!last) {
      for (int32_t x = 0; x < side; ++x) {
        SquarePixel(side, layer, x, y, &row[size_t(x) * 4]);
      }
    }
    stream.next_in = row.data();
    stream.avail_in = last ? 0 : uInt(row.size());
    int code;
    do {
      stream.next_out = out.data();
      stream.avail_out = uInt(out.size());
      code = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      block.insert(block.end(), out.data(),
                   out.data() + (out.size() - stream.avail_out));
    } while (stream.avail_out == 0 || (last && code != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return block;
}

}  // namespace

std::vector<uint8_t> SquareFile(int32_t side) {
  testing::MirelleFileBuilder file;
  file.Header(1, 16, side, side)
      .Info(testing::ImageXml(side, side,
                              {R"(name="gradient")", R"(name="discs")"}));
  for (int layer = 0; layer < SquareLayers; ++layer) {
    file.Chunk("LAYR", SquareBlock(side, layer));
  }
  return file.Build();
}

bool IsSquareLayer(const uint8_t* canvas, int32_t side, int layer) {
  const int64_t pixels = int64_t(side) * side;
  // Tests at most 4099 pixels. For side 1000 the step is 243 + 1 = 244; the added 1 keeps the step
  // from being 0 on small squares, where each pixel is tested.
  for (int64_t i = 0; i < pixels; i += pixels / 4099 + 1) {
    uint8_t expected[4];
    SquarePixel(side, layer, int32_t(i % side), int32_t(i / side), expected);
    for (int k = 0; k < 4; ++k) {
      if (canvas[i * 4 + k] != expected[k]) return false;
    }
  }
  return true;
}

}  // namespace mirelle::bench
