// Layer capture: the record made from the call block's layer fields, the
// block over the whole stored canvas (downscaled when the image is larger),
// and the failures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "pixels/LayerCapture.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle {
namespace {

using testing::DirectModuleScope;
using Bytes = std::vector<uint8_t>;

// The tests call CaptureLayer directly: the image size comes from the call block, the stored size
// from `document`. The editor's resampling is replaced by a callback that counts its calls in
// `resamples` and lets the helper report into `faults`, which must still be 0 at the end.
class LayerCaptureTest : public ::testing::Test {
 protected:
  LayerCaptureTest() : editor(editor::LoadModule()), scope(editor) {
    editor.onResamplePixels =
        [this](const PixelMap* s, PixelMap* t, Rect16* area,
               const ResampleCoordinate* table, int32_t) -> int16_t {
      ++resamples;
      // The source is the module's converted buffer: one of ours.
      return editor::ResampleNamedPixels(editor, s, t, area, table, &faults);
    };
  }
  ~LayerCaptureTest() override {
    // The layers' blocks are editor buffers, so they must be released before the live ones are
    // counted. `scope` can still be used, since members are destroyed only after this body.
    DestroyDocument(document, scope.Suites());
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(faults, 0);
  }

  // The converted pixels of a `width` x `height` image, in a buffer from
  // the editor, as ConvertLayerPixels hands them over.
  uint8_t* Pixels(int32_t width, int32_t height) {
    // CaptureLayer is not passed the image's size, so it is set in the block together with the
    // pixels that have it.
    HostCallBlock& b = editor.Block();
    b.imageWidth = width;
    b.imageHeight = height;
    const size_t size = size_t(width) * size_t(height) * 4;
    auto* pixels =
        static_cast<uint8_t*>(scope.Suites().AllocateBuffer(int32_t(size)));
    // All four samples of pixel p hold p % 251. No width used here is a multiple of 251, so
    // neighbouring rows start with different values and a pixel taken from the row above or below
    // shows.
    for (size_t i = 0; i < size; ++i) pixels[i] = uint8_t(i / 4 % 251);
    return pixels;
  }

  // The 16 spare bytes let a stream that is slightly too long still expand, so that the excess
  // shows in the size the caller compares.
  Bytes Expanded(const LayerRecord& layer, size_t expected) {
    Bytes out(expected + 16);
    uLongf produced = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &produced,
                         static_cast<const Bytes::value_type*>(layer.block),
                         uLong(layer.blockSize)),
              Z_OK);
    out.resize(produced);
    return out;
  }

  // Must stand before `scope`, which is built on it and has to be destroyed first.
  editor::Editor editor;
  DirectModuleScope scope;
  Document document;
  int resamples = 0;
  int faults = 0;
};

// Any visibility other than 0 counts as visible, opacity is divided by 255, and the UTF-16 name
// becomes UTF-8, so U+00FC turns into C3 BC. "Hue " gets code 0, the same as "Nrml".
TEST_F(LayerCaptureTest, TheRecordCarriesTheEditorsLayerFields) {
  struct Case {
    std::u16string name;
    uint8_t visible, opacity;
    uint32_t blendKey;
    std::string expectedName;
    bool expectedVisible;
    float expectedAlpha;
    int32_t expectedCode;
  };
  const Case cases[] = {
      {u"Layer 1", 1, 255, FourCharCode("Nrml"), "Layer 1", true, 1.0f, 0},
      {u"\u00FC", 2, 128, FourCharCode("Mltp"), "\xC3\xBC", true,
       128.0f / 255.0f, 2},
      {u"", 0, 0, FourCharCode("Dfrn"), "", false, 0.0f, 7},
      {u"x", 1, 3, FourCharCode("Hue "), "x", true, 3.0f / 255.0f, 0},
  };
  document.width = 4;
  document.height = 2;
  for (const Case& c : cases) {
    HostCallBlock& b = editor.Block();
    b.layerName = c.name.c_str();
    b.layerVisible = c.visible;
    b.layerOpacity = c.opacity;
    b.layerBlendKey = c.blendKey;
    ASSERT_EQ(CaptureLayer(editor.Block(), document, scope.host, Pixels(4, 2)),
              NoError);
  }
  // Each capture adds one record at the end. They are compared only after the last one, so a
  // capture that disturbed an earlier record would show.
  ASSERT_EQ(document.layers.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const LayerRecord& r = document.layers[i];
    EXPECT_EQ(r.name, cases[i].expectedName);
    EXPECT_EQ(r.visible, cases[i].expectedVisible);
    EXPECT_EQ(r.alpha, cases[i].expectedAlpha);
    EXPECT_EQ(r.blendMode, cases[i].expectedCode);
    EXPECT_EQ(r.wideName, nullptr);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
  }
  // The block outlives the strings in `cases`, so it must not keep a pointer into them.
  editor.Block().layerName = nullptr;
}

// An image is resampled only when its stored size differs: 1600 x 1600 goes through as it is, 3200
// x 2400 is halved, and 2249 x 100 tests a ratio that does not divide evenly.
TEST_F(LayerCaptureTest, TheBlockCoversTheStoredCanvas) {
  struct Case {
    int32_t w, h, storedW, storedH;
    bool downscaled;
  };
  const Case cases[] = {
      {1000, 800, 1000, 800, false},
      {1600, 1600, 1600, 1600, false},
      {3200, 2400, 1600, 1200, true},
      {2249, 100, 1599, 71, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    resamples = 0;
    // Releases the layer of the case before, so that exactly one is expected below.
    DestroyDocument(document, scope.Suites());
    document.width = c.storedW;
    document.height = c.storedH;
    const std::u16string name = u"n";
    editor.Block().layerName = name.c_str();
    ASSERT_EQ(
        CaptureLayer(editor.Block(), document, scope.host, Pixels(c.w, c.h)),
        NoError);
    EXPECT_EQ(resamples, c.downscaled ? 1 : 0);
    ASSERT_EQ(document.layers.size(), 1u);
    const LayerRecord& layer = document.layers[0];
    const size_t canvas = size_t(c.storedW) * c.storedH * 4;
    const Bytes pixels = Expanded(layer, canvas);
    ASSERT_EQ(pixels.size(), canvas);
    // Only the stream is kept, not the compression's working capacity.
    EXPECT_EQ(editor.BufferSize(layer.block), layer.blockSize);
    // Each stored pixel is the source pixel at the start of its share.
    for (int32_t r = 0; r < c.storedH; r += 97) {
      for (int32_t col = 0; col < c.storedW; col += 89) {
        // For 3200 x 2400 stored as 1600 x 1200, row 97 and column 89 come from row 194 and column
        // 178: 194 * 3200 + 178 = 620978, and % 251 gives 4. The row must be rounded down before
        // it is multiplied by the width.
        const int64_t source = (int64_t(r) * c.h / c.storedH) * c.w +
                               int64_t(col) * c.w / c.storedW;
        ASSERT_EQ(pixels[(size_t(r) * c.storedW + col) * 4],
                  uint8_t(source % 251));
      }
    }
    editor.Block().layerName = nullptr;
  }
}

TEST_F(LayerCaptureTest, FailuresLeaveTheDocumentUnchanged) {
  struct Case {
    const char* what;
    int32_t w, h, storedW, storedH;
    std::function<void(editor::Editor&)> arrange;
    Result result;
    const char* message;
  };
  const Case cases[] = {
      {"downscaling fails", 40, 3, 20, 1,
       [](editor::Editor& e) { e.Block().resampleService = nullptr; },
       WriteFailed, "cannot downscale layer data"},
      {"no buffer to compress into", 40, 3, 40, 3,
       [](editor::Editor& e) { e.RefuseBufferRequest(1); }, -4,
       "cannot compress layer data"},
      {"compression buffer granted smaller", 40, 3, 40, 3,
       [](editor::Editor& e) { e.ShrinkBufferRequest(1); }, -4,
       "cannot compress layer data"},
  };
  ResampleService* service = editor.Block().resampleService;
  const std::u16string name = u"n";
  editor.Block().layerName = name.c_str();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    document.width = c.storedW;
    document.height = c.storedH;
    uint8_t* pixels = Pixels(c.w, c.h);
    // Comes after Pixels, so that request 1 is the compression buffer and not the pixels' own.
    c.arrange(editor);
    EXPECT_EQ(CaptureLayer(editor.Block(), document, scope.host, pixels),
              c.result);
    EXPECT_EQ(scope.TakeMessage(), c.message);
    EXPECT_TRUE(document.layers.empty());
    // The test releases nothing itself, so CaptureLayer has to give back the pixel buffer on
    // failure too.
    EXPECT_EQ(editor.LiveBuffers(), 0);
    // The first case takes the service away; the block is shared, so it is put back for what
    // follows.
    editor.Block().resampleService = service;
  }
  // No buffer of the stream's size: the capture keeps the larger one.
  document.width = 40;
  document.height = 3;
  uint8_t* pixels = Pixels(40, 3);
  // The capture succeeds without the trimmed copy: the block stays in its larger compression
  // buffer, while blockSize still gives the stream's length. It expands to 40 * 3 * 4 = 480 bytes.
  editor.RefuseBufferRequest(2);  // compression, then the trimmed copy
  EXPECT_EQ(CaptureLayer(editor.Block(), document, scope.host, pixels),
            NoError);
  ASSERT_EQ(document.layers.size(), 1u);
  EXPECT_GT(editor.BufferSize(document.layers[0].block),
            document.layers[0].blockSize);
  EXPECT_EQ(Expanded(document.layers[0], 480).size(), 480u);
  editor.Block().layerName = nullptr;
}

}  // namespace
}  // namespace mirelle
