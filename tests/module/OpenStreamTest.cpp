// Our editor's streamed open: each layer handed on as it arrives, the
// module's canvas itself when it is in the kept layout, layers skipped or
// the sequence stopped on the stream's word, and always a ReadFinish.
#include <gtest/gtest.h>

#include <new>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/OpenSession.h"
#include "tests/support/MirelleFileBuilder.h"

namespace mirelle::editor {
namespace {

using testing::Bytes;
using testing::ImageXml;
using testing::MirelleFileBuilder;
using testing::PatternPixels;

// Three layers of the full 8 by 4 image, each with its own seed, so that pixels delivered under
// the wrong index can be noticed. The layer chunks come in the order of the names.
Bytes ThreeLayers() {
  MirelleFileBuilder file;
  file.Header(1, 16, 8, 4)
      .Info(ImageXml(8, 4, {R"(name="a")", R"(name="b")", R"(name="c")"}));
  for (uint8_t seed = 0; seed < 3; ++seed)
    file.Layer(PatternPixels(8, 4, seed));
  return file.Build();
}

TEST(OpenStream, HandsOverTheModulesCanvasAsTheCollectedOpenCopiesIt) {
  Editor editor(LoadModule());
  // The collected open of the same bytes is the reference that the streamed pixels and names are
  // compared with.
  const OpenedImage collected = OpenImageBytes(editor, ThreeLayers());
  ASSERT_EQ(collected.result, 0) << collected.message;

  std::vector<Bytes> streamed;
  bool inPlace = true;
  OpenStream stream;
  stream.pixels = [&](int32_t, const OpenedLayer&, const uint8_t* pixels) {
    // Equal addresses prove that the hook sees the module's own canvas and not a copy. The flag
    // gathers the answer over all layers.
    inPlace = inPlace && pixels == editor.Block().pixelData;
    // Copied at once, because the canvas is the module's and is gone when the open ends. 8 by 4
    // pixels of four bytes are 128 bytes.
    streamed.emplace_back(pixels, pixels + 8 * 4 * 4);
    return true;
  };
  // Read after the collected open, so the comparison at the end concerns the streamed one alone.
  const int64_t requests = editor.BufferRequests();
  EditorFile file = EditorFile::FromBytes(ThreeLayers());
  const OpenedImage image = StreamImage(editor, file.Handle(), stream);
  ASSERT_EQ(image.result, 0) << image.message;
  EXPECT_TRUE(inPlace);
  ASSERT_EQ(streamed.size(), 3u);
  ASSERT_EQ(image.layers.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(streamed[i], collected.layers[i].pixels) << i;
    // The pixels went to the hook, so the returned description carries none.
    EXPECT_TRUE(image.layers[i].pixels.empty());
    EXPECT_EQ(image.layers[i].name, collected.layers[i].name);
  }
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_GT(editor.BufferRequests(), requests);
}

TEST(OpenStream, SkipsStopsAndEndsWithReadFinishWhateverTheStreamDoes) {
  struct Case {
    const char* what;
    bool stopAtStart;
    bool throwAtStart;
    // With layers 0 to 2, a value of 3 skips nothing. A value of 1 skips the last two, yet they
    // are still described: layers stays 3 while exchanged is 1.
    int skipFrom;   // layers from this index are not asked for
    // Stopping is different from skipping: after layer 1 the third is not even described, so both
    // counts are 2.
    int stopAfter;  // the pixels hook stops after this layer (-1: never)
    size_t layers;  // layers described
    size_t exchanged;
  };
  const Case cases[] = {
      {"everything", false, false, 3, -1, 3, 3},
      {"stop before any layer", true, false, 3, -1, 0, 0},
      {"only the first layer's pixels", false, false, 1, -1, 3, 1},
      {"stop after the second layer", false, false, 3, 1, 2, 2},
      {"a throwing hook", false, true, 3, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor for each row, so its counts of live buffers and held suites start afresh.
    Editor editor(LoadModule());
    size_t exchanged = 0;
    OpenStream stream;
    stream.started = [&](const OpenedImage& image, int32_t count) {
      EXPECT_EQ(image.width, 8);
      EXPECT_EQ(count, 3);
      // Thrown from inside the open sequence. It must reach the caller of StreamImage, but not
      // before ReadFinish has been sent, which the counts at the end of the round check.
      if (c.throwAtStart) throw std::bad_alloc();
      return !c.stopAtStart;
    };
    stream.wantPixels = [&](int32_t index, const OpenedLayer&) {
      return index < c.skipFrom;
    };
    stream.pixels = [&](int32_t index, const OpenedLayer&, const uint8_t*) {
      ++exchanged;
      return index != c.stopAfter;
    };
    EditorFile file = EditorFile::FromBytes(ThreeLayers());
    // Declared outside the branch so that it can be checked after a throw too; it is then still
    // empty, matching the 0 layers of that row.
    OpenedImage image;
    if (c.throwAtStart) {
      EXPECT_THROW(StreamImage(editor, file.Handle(), stream), std::bad_alloc);
    } else {
      image = StreamImage(editor, file.Handle(), stream);
      EXPECT_EQ(image.result, 0) << image.message;
    }
    EXPECT_EQ(image.layers.size(), c.layers);
    EXPECT_EQ(exchanged, c.exchanged);
    // ReadFinish went out: the module holds nothing.
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SuitesHeld(), 0);
  }
}

}  // namespace
}  // namespace mirelle::editor
