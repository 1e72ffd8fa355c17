/*
 * Builds the documents that the open benchmarks read and hands them out by kind. Each builder
 * first gets a complete file, either by saving through the module or from the test file builder,
 * and the blocks are those contained in that file. The expanded sizes and the rectangles run
 * parallel to the blocks, so entry i of each describes the same layer. The painting supplies the
 * pixels or, for the noise, just the shape of the layers.
 */
#include "bench/OpenDocuments.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "bench/Painting.h"
#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "tests/support/MirelleFileBuilder.h"

namespace mirelle::bench {
namespace {

OpenDocument PaintingDocument() {
  OpenDocument document{"painting", PaintingFile(), PaintingBlocks(), {}, {}};
  document.layerBytes.assign(document.blocks.size(), LayerBytes);
  document.rects.assign(document.blocks.size(),
                        {0, 0, PaintingWidth, PaintingHeight});
  document.canvasWidth = PaintingWidth;
  document.canvasHeight = PaintingHeight;
  return document;
}

// Opaque pixels of random colour: deflate keeps about three quarters.
OpenDocument NoiseDocument() {
  // A copy, since the painting is shared: only the samples are overwritten, and the layers keep
  // their number and sizes.
  editor::SaveImage image = ThePainting().image;
  uint32_t state = 0x2545F491u;
  for (editor::SaveLayer& layer : image.layers) {
    for (size_t i = 0; i < layer.samples.size(); ++i) {
      // A xorshift step from a fixed seed, so each run gets the same noise. The state carries on
      // from layer to layer, which makes the layers differ, and it must not start at zero, because
      // these shifts would leave it there.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      layer.samples[i] = i % 4 == 3 ? 255 : uint8_t(state);
    }
  }
  editor::Editor editor(editor::LoadModule());
  editor::SaveOutcome outcome;
  OpenDocument document{
      "noise", SaveImageBytes(editor, image, &outcome), {}, {}, {}};
  if (outcome.result != 0) std::abort();
  document.blocks = BlocksOf(document.file);
  document.layerBytes.assign(document.blocks.size(), LayerBytes);
  document.rects.assign(document.blocks.size(),
                        {0, 0, PaintingWidth, PaintingHeight});
  document.canvasWidth = PaintingWidth;
  document.canvasHeight = PaintingHeight;
  return document;
}

// 64 rectangles of 200 x 150 cut from the painting's layers, spread over
// its canvas; blocks of zlib level 6, as the module writes them.
OpenDocument SmallLayersDocument() {
  constexpr int32_t width = 200;
  constexpr int32_t height = 150;
  const Painting& painting = ThePainting();
  std::vector<std::string> attributes;
  testing::MirelleFileBuilder builder;
  std::vector<testing::Bytes> pixels;
  std::vector<LayerRect> rects;
  for (int i = 0; i < 64; ++i) {
    // The 8 x 8 grid fills the canvas exactly: 8 * 200 = 1600 and 8 * 150 = 1200. Rectangle 10
    // starts at (400, 150) and is cut from stored layer 2.
    const int32_t x = (i % 8) * width;
    const int32_t y = (i / 8) * height;
    rects.push_back({x, y, width, height});
    const std::vector<uint8_t>& stored = painting.stored[size_t(i % 8)];
    testing::Bytes cut;
    for (int32_t row = 0; row < height; ++row) {
      // The cut is taken from the same place in the painting as it gets on the canvas. For
      // rectangle 10, row 0, the offset is (150 * 1600 + 400) * 4 = 961600 bytes.
      const size_t from = (size_t(y + row) * PaintingWidth + size_t(x)) * 4;
      cut.insert(cut.end(), stored.begin() + long(from),
                 stored.begin() + long(from) + width * 4);
    }
    pixels.push_back(std::move(cut));
    attributes.push_back("name=\"" + std::to_string(i) + "\" x=\"" +
                         std::to_string(x) + "\" y=\"" + std::to_string(y) +
                         "\" width=\"200\" height=\"150\"");
  }
  builder.Header(1, 16, PaintingWidth, PaintingHeight)
      .Info(testing::ImageXml(PaintingWidth, PaintingHeight, attributes));
  for (const testing::Bytes& layer : pixels) builder.Layer(layer);
  OpenDocument document{"small layers", builder.Build(), {}, {}, rects};
  document.blocks = BlocksOf(document.file);
  document.layerBytes.assign(document.blocks.size(),
                             int64_t(width) * height * 4);
  document.canvasWidth = PaintingWidth;
  document.canvasHeight = PaintingHeight;
  return document;
}

// One layer of 4000 x 4000: the painting's eight layers side by side as
// tiles of 1600 x 1200 (cut at the right and bottom edges), a different one
// in each tile; a block of zlib level 6, as the module writes it.
OpenDocument LargeLayerDocument() {
  constexpr int32_t side = 4000;
  const Painting& painting = ThePainting();
  testing::Bytes pixels(size_t(side) * side * 4);
  for (int32_t y = 0; y < side; ++y) {
    for (int32_t x = 0; x < side; x += PaintingWidth) {
      // Tiles count three to a row, because 4000 columns need three tiles of 1600. At x = 1600, y
      // = 1300 the tile is 1 + 3 * 1 = 4, read from its row 100.
      const int32_t tile = (x / PaintingWidth + 3 * (y / PaintingHeight)) % 8;
      const std::vector<uint8_t>& stored = painting.stored[size_t(tile)];
      const size_t from = size_t(y % PaintingHeight) * PaintingWidth * 4;
      // The third tile has 4000 - 3200 = 800 columns left, so 3200 bytes are copied instead of
      // 6400. Without the limit the copy would run into the next row and, on the last row, past
      // the buffer.
      const size_t count = size_t(std::min(PaintingWidth, side - x)) * 4;
      std::memcpy(&pixels[(size_t(y) * side + size_t(x)) * 4], &stored[from],
                  count);
    }
  }
  testing::MirelleFileBuilder builder;
  builder.Header(1, 16, side, side)
      .Info(testing::ImageXml(
          side, side,
          {"name=\"large\" x=\"0\" y=\"0\" width=\"4000\" height=\"4000\""}))
      .Layer(pixels);
  OpenDocument document{
      "large layer", builder.Build(), {}, {}, {{0, 0, side, side}}};
  document.blocks = BlocksOf(document.file);
  document.layerBytes.assign(document.blocks.size(), int64_t(pixels.size()));
  document.canvasWidth = side;
  document.canvasHeight = side;
  return document;
}

}  // namespace

// Each static is made when control first reaches it, so a kind also builds the ones tested before
// it: LargeLayerKind makes all four, PaintingKind just its own. A value that matches no test gets
// the large layer.
const OpenDocument& DocumentOf(int kind) {
  static const OpenDocument painting = PaintingDocument();
  if (kind == PaintingKind) return painting;
  static const OpenDocument noise = NoiseDocument();
  if (kind == NoiseKind) return noise;
  static const OpenDocument small = SmallLayersDocument();
  if (kind == SmallLayersKind) return small;
  static const OpenDocument large = LargeLayerDocument();
  return large;
}

}  // namespace mirelle::bench
