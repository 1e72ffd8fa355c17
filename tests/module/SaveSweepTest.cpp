// The k-th buffer request of a save refused (or granted at another size),
// for every k: no crash, a known message, nothing left live after
// WriteFinish, and whatever was written still reads.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/OpenSession.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "tests/module/SaveImages.h"
#include "tests/module/SavedFileCheck.h"

namespace mirelle::editor {
namespace {

using testing::CheckedFile;
using testing::ReadSavedFile;
using testing::RgbaImage;
using testing::RgbaLayer;
using Bytes = std::vector<uint8_t>;

const std::set<std::string> SaveMessages = {
    "",  // an optional buffer (a channel, a name's scratch text) left out
    "not enough memory for layer data",
    "not enough memory for 8Bit data",
    "cannot convert layer data",
    "cannot downscale layer data",
    "cannot compress layer data",
};

// RGBA wider than the limit (downscaled), with a mask and a transparency
// channel on the first layer and non-ASCII names.
SaveImage DownscaledWithChannels() {
  SaveImage image = RgbaImage(1700, 3,
                              {RgbaLayer(1700, 3, 1, "Gr\xC3\xBCn"),
                               RgbaLayer(1700, 3, 2, "\xE2\x98\x81")});
  image.layers[0].hasMask = true;
  image.layers[0].mask = testing::WholeChannel(1700, 3, 200);
  image.layers[0].hasTransparency = true;
  image.layers[0].transparency = testing::WholeChannel(1700, 3, 100);
  return image;
}

// 16-bit CMYK without transparency: reductions and colour conversion.
SaveImage Cmyk16() {
  SaveImage image;
  image.mode = ModeCmyk;
  image.depth = 16;
  image.planes = 4;
  image.transparencyPlane = 0;
  image.width = 6;
  image.height = 4;
  SaveLayer layer;
  layer.name = "cmyk";
  for (int i = 0; i < 6 * 4 * 4; ++i) {
    const uint16_t v = uint16_t(i * 300);
    layer.samples.insert(layer.samples.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  image.layers.push_back(layer);
  return image;
}

struct Sweep {
  const char* what;
  SaveImage image;
};

enum class Fault { Refuse, Shrink };

class SaveSweepTest : public ::testing::TestWithParam<Fault> {
 protected:
  // The number of buffer requests of a save that nothing disturbs.
  static int64_t RequestsOf(const SaveImage& image) {
    Editor editor(LoadModule());
    SaveOutcome outcome;
    SaveImageBytes(editor, image, &outcome);
    EXPECT_EQ(outcome.result, 0) << outcome.message;
    return editor.BufferRequests();
  }
};

TEST_P(SaveSweepTest, EveryBufferRequestCanFail) {
  const Sweep sweeps[] = {
      {"downscaled RGBA with channels", DownscaledWithChannels()},
      {"16-bit CMYK", Cmyk16()}};
  for (const Sweep& sweep : sweeps) {
    SCOPED_TRACE(sweep.what);
    const int64_t requests = RequestsOf(sweep.image);
    ASSERT_GT(requests, 4);
    std::map<std::string, int> seen;
    for (int64_t k = 1; k <= requests; ++k) {
      SCOPED_TRACE(::testing::Message()
                   << "request " << k << " of " << requests);
      Editor editor(LoadModule());
      if (GetParam() == Fault::Refuse) {
        editor.RefuseBufferRequest(k);
      } else {
        editor.ShrinkBufferRequest(k);
      }
      SaveOutcome outcome;
      const Bytes bytes = SaveImageBytes(editor, sweep.image, &outcome);
      ++seen[outcome.message];
      EXPECT_EQ(SaveMessages.count(outcome.message), 1u) << outcome.message;
      EXPECT_NE(outcome.result,
                SuiteUnavailable);  // no exception reached the entry
      EXPECT_EQ(outcome.exchangeFaults, 0);
      EXPECT_EQ(editor.LiveBuffers(), 0);
      EXPECT_EQ(editor.SuitesHeld(), 0);
      EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
      EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
      // The write always finishes, with the layers that were captured.
      CheckedFile file;
      ASSERT_TRUE(ReadSavedFile(bytes, file));
      EXPECT_LE(file.layers.size(), sweep.image.layers.size());
      if (outcome.result == 0) {
        EXPECT_EQ(file.layers.size(), sweep.image.layers.size());
      }
      const OpenedImage opened = OpenImageBytes(editor, bytes);
      EXPECT_EQ(opened.result, 0) << opened.message;
      EXPECT_EQ(editor.LiveBuffers(), 0);
    }
    // Every required buffer of the save was met, not only the first.
    EXPECT_GT(seen["not enough memory for layer data"], 0);
    EXPECT_GT(seen["not enough memory for 8Bit data"], 0);
    EXPECT_GT(seen["cannot convert layer data"], 0);
    EXPECT_GT(seen["cannot compress layer data"], 0);
    if (sweep.image.width > 1600) {
      EXPECT_GT(seen["cannot downscale layer data"], 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RefusedOrShrunk, SaveSweepTest,
                         ::testing::Values(Fault::Refuse, Fault::Shrink));

TEST(SaveSweep, ALayerThatFailsIsLeftOutWhileTheOthersAreStored) {
  // Three layers; the second one's compression fails and the editor goes on
  // with the third: the file holds the first and the third, in that order.
  const SaveImage image =
      RgbaImage(20, 10,
                {RgbaLayer(20, 10, 1, "first"), RgbaLayer(20, 10, 2, "second"),
                 RgbaLayer(20, 10, 3, "third")});
  SaveOptions options;
  options.continueAfterLayerFailure = true;
  for (int64_t k = 1; k < 64; ++k) {
    Editor editor(LoadModule());
    editor.RefuseBufferRequest(k);
    SaveOutcome outcome;
    const Bytes bytes = SaveImageBytes(editor, image, &outcome, options);
    std::vector<const SaveCall*> continues;
    for (const SaveCall& call : outcome.calls) {
      if (call.selector == WriteLayerContinue) continues.push_back(&call);
    }
    if (continues.size() != 3 || continues[0]->result != 0 ||
        continues[1]->message != "cannot compress layer data" ||
        continues[2]->result != 0) {
      continue;
    }
    EXPECT_EQ(continues[1]->result, ErrorTextSet);
    CheckedFile file;
    ASSERT_TRUE(ReadSavedFile(bytes, file));
    ASSERT_EQ(file.layers.size(), 2u);
    EXPECT_EQ(file.layers[0].name, "first");
    EXPECT_EQ(file.layers[1].name, "third");
    EXPECT_EQ(editor.LiveBuffers(), 0);
    return;
  }
  FAIL() << "no refused request failed the second layer's compression alone";
}

}  // namespace
}  // namespace mirelle::editor
