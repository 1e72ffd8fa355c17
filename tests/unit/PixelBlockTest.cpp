// Pixel blocks: compression with the growing output buffer, expansion with
// its capacity sequence and limits, placement of a layer onto the canvas.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/Editor.h"
#include "pixels/PixelBlock.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/Noise.h"

namespace mirelle {
namespace {

using testing::Bytes;
using testing::DirectModuleScope;
using testing::Noise;
using testing::PatternPixels;
using testing::Zlib;

class PixelBlockTest : public ::testing::Test {
 protected:
  PixelBlockTest() : editor(editor::LoadModule()), scope(editor) {}
  ~PixelBlockTest() override { EXPECT_EQ(editor.LiveBuffers(), 0); }

  Bytes Take(void*& buffer, int32_t length) {
    Bytes out(static_cast<uint8_t*>(buffer),
              static_cast<uint8_t*>(buffer) + length);
    scope.Suites().DisposeBuffer(buffer);
    buffer = nullptr;
    return out;
  }

  // The capacities of the attempts of `run`, learnt by refusing the k-th
  // buffer request for k = 1, 2, ... until a run needs no k-th request.
  template <typename Run>
  std::vector<int32_t> Capacities(Run run) {
    std::vector<int32_t> capacities;
    for (int64_t k = 1; k < 64; ++k) {
      editor.RefuseBufferRequest(k);
      void* slot = nullptr;
      int32_t length = 0;
      const int16_t code = run(&slot, &length);
      if (code != -4) {
        scope.Suites().DisposeBuffer(slot);
        break;
      }
      EXPECT_EQ(slot, nullptr);
      capacities.push_back(length);
    }
    editor.RefuseBufferRequest(0);
    return capacities;
  }

  // A layer record holding `stream` as its block, in an editor buffer.
  LayerRecord LayerWithBlock(const Bytes& stream) {
    int32_t size = int32_t(stream.size());
    LayerRecord layer;
    layer.block = editor.AllocateBuffer(&size, size);
    std::memcpy(layer.block, stream.data(), stream.size());
    layer.blockSize = size;
    return layer;
  }

  editor::Editor editor;
  DirectModuleScope scope;
};

TEST_F(PixelBlockTest, CompressedBlockIsTheZlibStreamOfCompressAtLevel6) {
  const Bytes pixels = PatternPixels(37, 23, 9);
  void* block = nullptr;
  int32_t length = 0;
  ASSERT_EQ(CompressBlock(scope.Suites(), pixels.data(), int32_t(pixels.size()),
                          &block, &length),
            0);
  // The buffer keeps the size of the attempt, the stream is `length` long.
  EXPECT_EQ(editor.BufferSize(block), int64_t(pixels.size()));
  EXPECT_EQ(Take(block, length), Zlib(pixels, 6));
}

TEST_F(PixelBlockTest, CompressThenExpandGivesTheSameBytes) {
  for (const Bytes& input : {PatternPixels(64, 40, 1), Noise(5000), Bytes{},
                             Bytes{7}, Bytes(9, 3)}) {
    void* block = nullptr;
    int32_t blockSize = 0;
    ASSERT_EQ(CompressBlock(scope.Suites(), input.data(), int32_t(input.size()),
                            &block, &blockSize),
              0);
    void* expanded = nullptr;
    int32_t length = -1;
    ASSERT_EQ(ExpandBlock(scope.Suites(), block, blockSize, &expanded, &length),
              0)
        << input.size();
    // Readable by zlib itself too.
    Bytes check(input.size() + 1);
    uLongf checkLength = uLongf(check.size());
    EXPECT_EQ(uncompress(check.data(), &checkLength,
                         static_cast<const Bytef*>(block), uLong(blockSize)),
              Z_OK);
    EXPECT_EQ(checkLength, input.size());
    scope.Suites().DisposeBuffer(block);
    EXPECT_EQ(Take(expanded, length), input) << input.size();
  }
}

TEST_F(PixelBlockTest, CompressionCapacitiesStartAtTheEvenInputLength) {
  struct Case {
    Bytes input;
    std::vector<int32_t> capacities;
  };
  const Case cases[] = {
      // Compressible pixels fit at once.
      {PatternPixels(50, 20, 0), {4000}},
      // A 9-byte input starts at 8; its 11-byte stream fits at 16.
      {Bytes(9, 0x41), {8, 16}},
      // Noise needs a second attempt at twice the size.
      {Noise(40001), {40000, 80000}},
      // Fewer than 2 bytes: a small positive start, so that it ends.
      {Bytes{}, {16}},
      {Bytes{1}, {16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Capacities([&](void** slot, int32_t* length) {
                return CompressBlock(scope.Suites(), c.input.data(),
                                     int32_t(c.input.size()), slot, length);
              }),
              c.capacities)
        << c.input.size();
  }
}

TEST_F(PixelBlockTest, SlotIsReleasedBeforeTheFirstAttempt) {
  const Bytes input = PatternPixels(8, 8, 0);
  int32_t dummySize = 10;
  void* slot = editor.AllocateBuffer(&dummySize, dummySize);
  int32_t length = 0;
  ASSERT_EQ(CompressBlock(scope.Suites(), input.data(), int32_t(input.size()),
                          &slot, &length),
            0);
  EXPECT_EQ(editor.LiveBuffers(), 1);
  scope.Suites().DisposeBuffer(slot);
}

TEST_F(PixelBlockTest, BlockGrantedAtAnotherSizeCountsAsNone) {
  const Bytes input = PatternPixels(8, 8, 0);
  editor.ShrinkBufferRequest(1);
  void* slot = nullptr;
  int32_t length = 0;
  EXPECT_EQ(CompressBlock(scope.Suites(), input.data(), int32_t(input.size()),
                          &slot, &length),
            -4);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(length, 256);
}

// Pixels of 1600 x 1200 whose stream is exactly `blockSize` bytes: noise
// at the start, zeros after it. The length of the noise is searched.
Bytes CanvasWithStreamOf(uLong blockSize, Bytes* stream) {
  const size_t total = 1600 * 1200 * 4;
  const Bytes noise = Noise(blockSize);
  auto build = [&](size_t noisy) {
    Bytes pixels(total, 0);
    std::memcpy(pixels.data(), noise.data(), noisy);
    return pixels;
  };
  size_t low = 0;
  size_t high = blockSize;
  while (low < high) {  // smallest noise length whose stream is long enough
    const size_t middle = (low + high) / 2;
    if (Zlib(build(middle)).size() < blockSize) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (size_t noisy = low; noisy < low + 64; ++noisy) {
    Bytes pixels = build(noisy);
    *stream = Zlib(pixels);
    if (stream->size() == blockSize) return pixels;
  }
  return {};
}

TEST_F(PixelBlockTest, ExpansionDoublesFromTheBlockSizeUntilTheLayerFits) {
  Bytes stream;
  const Bytes pixels = CanvasWithStreamOf(100001, &stream);
  ASSERT_EQ(stream.size(), 100001u);
  auto expand = [&](int64_t limit) {
    return [this, &stream, limit](void** slot, int32_t* length) {
      return ExpandBlock(scope.Suites(), stream.data(), int32_t(stream.size()),
                         slot, length, limit);
    };
  };
  // Without a limit: eight attempts, the last at 12,800,000 bytes.
  EXPECT_EQ(Capacities(expand(0)),
            (std::vector<int32_t>{100000, 200000, 400000, 800000, 1600000,
                                  3200000, 6400000, 12800000}));
  // With the layer's 7,680,000 bytes as the limit, the last attempt is at
  // exactly that size.
  EXPECT_EQ(Capacities(expand(7680000)),
            (std::vector<int32_t>{100000, 200000, 400000, 800000, 1600000,
                                  3200000, 6400000, 7680000}));

  const int64_t requests = editor.BufferRequests();
  void* expanded = nullptr;
  int32_t length = 0;
  ASSERT_EQ(expand(7680000)(&expanded, &length), 0);
  EXPECT_EQ(editor.BufferRequests() - requests, 8);
  EXPECT_EQ(length, 7680000);
  EXPECT_EQ(Take(expanded, length), pixels);
}

TEST_F(PixelBlockTest, ExpansionStopsGrowingAtTheLimit) {
  // A few KiB of stream that would expand to 16 MiB.
  const Bytes bomb = Zlib(Bytes(16 << 20, 0), 9);
  ASSERT_LT(bomb.size(), 20000u);
  editor.ResetPeakBufferBytes();
  void* expanded = nullptr;
  int32_t length = 0;
  EXPECT_EQ(ExpandBlock(scope.Suites(), bomb.data(), int32_t(bomb.size()),
                        &expanded, &length, 40000),
            Z_BUF_ERROR);
  EXPECT_EQ(length, 40000);
  EXPECT_LE(editor.PeakBufferBytes(), 40000);
  scope.Suites().DisposeBuffer(expanded);
}

TEST_F(PixelBlockTest, ExpansionFailuresGiveZlibCodes) {
  const Bytes good = Zlib(PatternPixels(10, 10, 5));
  Bytes damaged = good;
  damaged[damaged.size() / 2] ^= 0xFF;
  damaged[damaged.size() / 2 + 1] ^= 0x55;
  struct Case {
    const char* what;
    Bytes block;
    int16_t code;
  };
  const Case cases[] = {
      {"one byte cannot hold a stream", Bytes{0x78}, Z_DATA_ERROR},
      {"empty", Bytes{}, Z_DATA_ERROR},
      {"truncated", Bytes(good.begin(), good.end() - 6), Z_DATA_ERROR},
      {"damaged", damaged, Z_DATA_ERROR},
      {"no zlib header", Bytes{1, 2, 3, 4, 5, 6, 7, 8}, Z_DATA_ERROR},
  };
  for (const Case& c : cases) {
    void* expanded = nullptr;
    int32_t length = 0;
    EXPECT_EQ(ExpandBlock(scope.Suites(), c.block.data(),
                          int32_t(c.block.size()), &expanded, &length),
              c.code)
        << c.what;
    scope.Suites().DisposeBuffer(expanded);
  }
}

// ---- placement on the canvas ---------------------------------------------
// The placement tests have the editor fill every new buffer with a marker
// byte, so that a canvas byte the placement leaves unwritten cannot pass
// for one it set to zero.
constexpr int Marker = 0xA5;

struct Placement {
  const char* what;
  int32_t x, y, width, height;
  int32_t storedRows;  // rows the block holds (-1: the whole rectangle)
  int32_t extraBytes;  // bytes of a partial row after the stored rows
};

// The canvas as it must look: every pixel of the rectangle that lies on
// the canvas and in a row the block holds completely; zeros elsewhere.
Bytes ExpectedCanvas(const Placement& p, const Bytes& layerPixels,
                     int32_t canvasWidth, int32_t canvasHeight) {
  Bytes canvas(size_t(canvasWidth) * canvasHeight * 4, 0);
  const int32_t rows = p.storedRows < 0 ? p.height : p.storedRows;
  for (int32_t row = 0; row < rows && row < p.height; ++row) {
    for (int32_t col = 0; col < p.width; ++col) {
      const int64_t cx = int64_t(p.x) + col;
      const int64_t cy = int64_t(p.y) + row;
      if (cx < 0 || cy < 0 || cx >= canvasWidth || cy >= canvasHeight) continue;
      std::memcpy(&canvas[size_t((cy * canvasWidth + cx) * 4)],
                  &layerPixels[(size_t(row) * p.width + col) * 4], 4);
    }
  }
  return canvas;
}

TEST_F(PixelBlockTest, LayerIsPlacedClippedToTheCanvasAndToTheRowsHeld) {
  editor.fillNewBuffers = Marker;
  const int32_t canvasWidth = 100;
  const int32_t canvasHeight = 50;
  const Placement cases[] = {
      {"inside", 5, 7, 10, 10, -1, 0},
      {"whole canvas", 0, 0, 100, 50, -1, 0},
      {"one pixel in the last corner", 99, 49, 1, 1, -1, 0},
      {"one pixel in the first corner", 0, 0, 1, 1, -1, 0},
      {"full width, rows in the middle", 0, 20, 100, 10, -1, 0},
      {"full height, one column", 50, 0, 1, 50, -1, 0},
      {"odd width and offset", 33, 11, 17, 9, -1, 0},
      {"over the left and top edges", -3, -2, 10, 10, -1, 0},
      {"over the right and bottom edges", 95, 45, 10, 10, -1, 0},
      {"wider and taller than the canvas", -10, -10, 130, 80, -1, 0},
      {"wholly right of the canvas", 100, 0, 10, 10, -1, 0},
      {"wholly below the canvas", 0, 50, 10, 10, -1, 0},
      {"wholly left of the canvas", -10, 3, 10, 10, -1, 0},
      {"far outside, no overflow", 2147483600, 2147483600, 100, 100, -1, 0},
      {"short block: 4 full rows and a part", 5, 7, 10, 10, 4, 17},
      {"short block over the top edge", 5, -2, 10, 10, 4, 0},
      {"block without a full row", 5, 7, 10, 10, 0, 39},
      {"short block of the whole canvas", 0, 0, 100, 50, 20, 3},
  };
  for (const Placement& p : cases) {
    const int32_t rows = p.storedRows < 0 ? p.height : p.storedRows;
    const Bytes layerPixels = PatternPixels(p.width, p.height, 3);
    Bytes stored(
        layerPixels.begin(),
        layerPixels.begin() + int64_t(rows) * p.width * 4 + p.extraBytes);
    const Bytes stream = Zlib(stored);
    int32_t size = int32_t(stream.size());
    LayerRecord layer;
    layer.block = editor.AllocateBuffer(&size, size);
    std::memcpy(layer.block, stream.data(), stream.size());
    layer.blockSize = size;
    layer.x = p.x;
    layer.y = p.y;
    layer.width = p.width;
    layer.height = p.height;

    void* canvas =
        ExpandLayerToCanvas(scope.host, layer, canvasWidth, canvasHeight);
    ASSERT_NE(canvas, nullptr) << p.what;
    EXPECT_EQ(scope.TakeMessage(), "") << p.what;
    EXPECT_EQ(editor.LiveBuffers(), 2)
        << p.what << ": expansion buffer released";
    EXPECT_EQ(Take(canvas, canvasWidth * canvasHeight * 4),
              ExpectedCanvas(p, layerPixels, canvasWidth, canvasHeight))
        << p.what;
    scope.Suites().DisposeBuffer(layer.block);
  }
}

// A rectangle whose byte count does not fit 64 bits (width x 4 x height
// beyond 2^63) must not overflow while the expansion limit is worked out;
// the layer is clipped to the canvas and holds no complete row.
TEST_F(PixelBlockTest, HugeRectangleDoesNotOverflowTheExpansionLimit) {
  struct Case {
    const char* what;
    int32_t width;
    int32_t height;
  };
  const Case cases[] = {
      {"widest and tallest", INT32_MAX, INT32_MAX},
      {"just past 2^63 bytes", (1 << 30) + 1, INT32_MAX},
  };
  const Bytes pixels = PatternPixels(4, 2, 5);
  editor.fillNewBuffers = Marker;
  for (const Case& c : cases) {
    LayerRecord layer = LayerWithBlock(Zlib(pixels));
    layer.width = c.width;
    layer.height = c.height;
    void* canvas = ExpandLayerToCanvas(scope.host, layer, 4, 2);
    ASSERT_NE(canvas, nullptr) << c.what;
    EXPECT_EQ(scope.TakeMessage(), "") << c.what;
    const Bytes placed(static_cast<uint8_t*>(canvas),
                       static_cast<uint8_t*>(canvas) + pixels.size());
    EXPECT_EQ(placed, Bytes(pixels.size(), 0)) << c.what;
    scope.Suites().DisposeBuffer(canvas);
    scope.Suites().DisposeBuffer(layer.block);
  }
}

TEST_F(PixelBlockTest, LayerWhollyOutsideIsNotExpanded) {
  const Bytes stream = Zlib(PatternPixels(10, 10, 0));
  LayerRecord layer;
  layer.block = const_cast<uint8_t*>(stream.data());  // never released here
  layer.blockSize = int32_t(stream.size());
  layer.x = 200;
  layer.width = 10;
  layer.height = 10;
  const int64_t requests = editor.BufferRequests();
  void* canvas = ExpandLayerToCanvas(scope.host, layer, 100, 50);
  EXPECT_EQ(editor.BufferRequests() - requests, 1);  // the canvas only
  scope.Suites().DisposeBuffer(canvas);
}

TEST_F(PixelBlockTest, LayerThatCannotBeExpandedArrivesTransparent) {
  const Bytes pixels = PatternPixels(20, 10, 1);
  const Bytes good = Zlib(pixels);
  Bytes damaged = good;
  damaged[damaged.size() / 2] ^= 0xFF;
  // A stream longer than the rectangle: growth stops at 20 x 5 x 4 bytes.
  const Bytes tooLong = Zlib(PatternPixels(20, 10, 1));
  struct Case {
    const char* what;
    Bytes block;
    int32_t height;
  };
  const Case cases[] = {
      {"damaged stream", damaged, 10},
      {"one byte", Bytes{0x78}, 10},
      {"stream longer than the rectangle", tooLong, 5},
  };
  editor.fillNewBuffers = Marker;
  for (const Case& c : cases) {
    LayerRecord layer;
    layer.block = const_cast<uint8_t*>(c.block.data());
    layer.blockSize = int32_t(c.block.size());
    layer.width = 20;
    layer.height = c.height;
    void* canvas = ExpandLayerToCanvas(scope.host, layer, 30, 12);
    ASSERT_NE(canvas, nullptr) << c.what;
    EXPECT_EQ(scope.TakeMessage(), "") << c.what;
    EXPECT_EQ(Take(canvas, 30 * 12 * 4), Bytes(30 * 12 * 4, 0)) << c.what;
  }
}

TEST_F(PixelBlockTest, RefusedExpansionBufferFailsTheLayerAsARefusedCanvas) {
  // A sound block of 20 x 10 pixels: its attempts are the requests after
  // the canvas; refusing or shortening any of them fails the layer.
  const Bytes good = Zlib(PatternPixels(20, 10, 1));
  LayerRecord layer;
  layer.block = const_cast<uint8_t*>(good.data());
  layer.blockSize = int32_t(good.size());
  layer.width = 20;
  layer.height = 10;
  const int64_t before = editor.BufferRequests();
  scope.Suites().DisposeBuffer(ExpandLayerToCanvas(scope.host, layer, 30, 12));
  const int64_t attempts = editor.BufferRequests() - before - 1;
  ASSERT_GE(attempts, 2);
  for (int64_t k = 2; k <= attempts + 1; ++k) {
    for (bool shrink : {false, true}) {
      const std::string what = std::string(shrink ? "short grant" : "refusal") +
                               " of request " + std::to_string(k);
      if (shrink) {
        editor.ShrinkBufferRequest(k);
      } else {
        editor.RefuseBufferRequest(k);
      }
      EXPECT_EQ(ExpandLayerToCanvas(scope.host, layer, 30, 12), nullptr)
          << what;
      editor.RefuseBufferRequest(0);
      editor.ShrinkBufferRequest(0);
      EXPECT_EQ(scope.TakeMessage(), "not enough memory for layer data")
          << what;
      EXPECT_EQ(editor.LiveBuffers(), 0) << what;
    }
  }
}

TEST_F(PixelBlockTest, LayerWithoutBlockIsACanvasOfZeros) {
  LayerRecord layer;  // no block, rectangle 0 x 0
  editor.fillNewBuffers = Marker;
  void* canvas = ExpandLayerToCanvas(scope.host, layer, 7, 3);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(Take(canvas, 7 * 3 * 4), Bytes(7 * 3 * 4, 0));
  // An empty canvas is still a canvas.
  canvas = ExpandLayerToCanvas(scope.host, layer, 0, 3);
  ASSERT_NE(canvas, nullptr);
  scope.Suites().DisposeBuffer(canvas);
}

TEST_F(PixelBlockTest, CanvasThatCannotBeHadRecordsTheMessage) {
  struct Case {
    const char* what;
    int32_t width, height;
    bool refuse, shrink;
    int64_t requestsMade;
  };
  const Case cases[] = {
      {"byte count outside 32 bits", 40000, 40000, false, false, 0},
      {"byte count just above the signed range", 32768, 16384, false, false, 0},
      // Bytes beyond 2^63: their product must not overflow on the way.
      {"widest and tallest", INT32_MAX, INT32_MAX, false, false, 0},
      {"bytes just past 2^63", INT32_MAX, (1 << 30) + 1, false, false, 0},
      {"negative width", -10, -10, false, false, 0},
      {"editor refuses", 10, 10, true, false, 1},
      {"editor grants another size", 10, 10, false, true, 1},
  };
  LayerRecord layer;
  for (const Case& c : cases) {
    if (c.refuse) editor.RefuseBufferRequest(1);
    if (c.shrink) editor.ShrinkBufferRequest(1);
    const int64_t requests = editor.BufferRequests();
    EXPECT_EQ(ExpandLayerToCanvas(scope.host, layer, c.width, c.height),
              nullptr)
        << c.what;
    EXPECT_EQ(scope.TakeMessage(), "not enough memory for layer data")
        << c.what;
    EXPECT_EQ(editor.BufferRequests() - requests, c.requestsMade) << c.what;
    EXPECT_EQ(editor.LiveBuffers(), 0) << c.what;
    editor.RefuseBufferRequest(0);
    editor.ShrinkBufferRequest(0);
  }
}

}  // namespace
}  // namespace mirelle
