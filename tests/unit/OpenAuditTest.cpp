// Faults found by reading the open side against its rules: each case failed
// before its fix (some only under the sanitizers).
#include <gtest/gtest.h>

#include <cstring>

#include "editor/Editor.h"
#include "pixels/PixelBlock.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/MirelleFileBuilder.h"

namespace mirelle {
namespace {

using testing::Bytes;
using testing::DirectModuleScope;
using testing::PatternPixels;
using testing::Zlib;

class OpenAuditTest : public ::testing::Test {
 protected:
  OpenAuditTest() : editor(editor::LoadModule()), scope(editor) {}
  ~OpenAuditTest() override { EXPECT_EQ(editor.LiveBuffers(), 0); }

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

// A rectangle whose byte count does not fit 64 bits (width x 4 x height
// beyond 2^63) must not overflow while the expansion limit is worked out;
// the layer is clipped to the canvas and holds no complete row.
TEST_F(OpenAuditTest, HugeRectangleDoesNotOverflowTheExpansionLimit) {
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
  for (const Case& c : cases) {
    LayerRecord layer = LayerWithBlock(Zlib(pixels));
    layer.width = c.width;
    layer.height = c.height;
    void* canvas = ExpandLayerToCanvas(scope.host, layer, 4, 2);
    ASSERT_NE(canvas, nullptr) << c.what;
    EXPECT_EQ(DirectModuleScope::TakeMessage(), "") << c.what;
    const Bytes placed(static_cast<uint8_t*>(canvas),
                       static_cast<uint8_t*>(canvas) + pixels.size());
    EXPECT_EQ(placed, Bytes(pixels.size(), 0)) << c.what;
    scope.Suites().DisposeBuffer(canvas);
    scope.Suites().DisposeBuffer(layer.block);
  }
}

}  // namespace
}  // namespace mirelle
