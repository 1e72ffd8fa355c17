// Save, then open again through the module: 8-bit RGBA layers come back with
// the same pixels, names, visibility, opacity and blend mode; larger images
// come back at their stored size. Every file also passes the independent
// reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/OpenSession.h"
#include "editor/SampleDocument.h"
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
using testing::StoredPixels;
using Bytes = std::vector<uint8_t>;

// Each test gets its own fixture and so its own editor. RoundTrip is the shared path: it saves an
// image through the module, has the independent reader parse the bytes, opens the same bytes
// through the module and compares the two readings layer by layer. The tests then compare the
// opened image, and often the reader's fields, with the image they started from. The destructor
// checks the buffer and suite counts, so a leak is reported by the test that caused it.
class RoundTripTest : public ::testing::Test {
 protected:
  RoundTripTest() : editor(LoadModule()) {}
  ~RoundTripTest() override {
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
    EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
  }

  // Saves `image`, checks the file independently, and opens it again.
  OpenedImage RoundTrip(const SaveImage& image, CheckedFile* checked = nullptr,
                        Bytes* saved = nullptr) {
    // RoundTrip returns a value, so the fatal ASSERT macros cannot be used here. A failed check is
    // recorded and the function goes on, which is why callers assert the layer count themselves
    // before they index.
    SaveOutcome outcome;
    const Bytes bytes = SaveImageBytes(editor, image, &outcome);
    EXPECT_EQ(outcome.result, 0) << outcome.message;
    EXPECT_EQ(outcome.exchangeFaults, 0);
    CheckedFile file;
    EXPECT_TRUE(ReadSavedFile(bytes, file));
    if (checked != nullptr) *checked = file;
    if (saved != nullptr) *saved = bytes;
    OpenedImage opened = OpenImageBytes(editor, bytes);
    EXPECT_EQ(opened.result, 0) << opened.message;
    EXPECT_EQ(opened.layers.size(), file.layers.size());
    // What the module opens is what the independent reader found.
    for (size_t i = 0; i < opened.layers.size() && i < file.layers.size();
         ++i) {
      // The loop ends at the shorter list because the count check above does not stop the
      // function. Only pixels and names are compared here: the reader gives visibility, opacity
      // and blend mode as text, so the tests check those.
      EXPECT_EQ(opened.layers[i].pixels, file.layers[i].pixels)
          << "layer " << i;
      EXPECT_EQ(opened.layers[i].name, file.layers[i].name) << "layer " << i;
    }
    return opened;
  }

  Editor editor;
};

TEST_F(RoundTripTest, PixelsNamesAndVisibilityComeBack) {
  struct Named {
    const char* what;
    std::string name;
  };
  // Each name is stored on its own layer and must come back byte for byte. The literal "&#x41;"
  // must not turn into "A", and the markup characters must not end or open anything in the file.
  const Named names[] = {
      {"ASCII", "Background"},
      {"u with diaeresis", "\xC3\xBC"},
      {"emoji", "Sun \xF0\x9F\x8C\x9E"},
      {"double quotes", "say \"hi\""},
      {"single and double quotes", "it's \"x\""},
      {"tab", "a\tb"},
      {"a character reference in the text", "&#x41;"},
      {"markup characters", "<&>"},
      {"empty", ""},
  };
  std::vector<SaveLayer> layers;
  for (size_t i = 0; i < std::size(names); ++i) {
    // The seeds run 0, 20, 40 up to 160, so two swapped layers would differ in blue and
    // transparency and not just in name.
    SaveLayer layer = RgbaLayer(9, 7, uint8_t(i * 20), names[i].name);
    // Hides layers 1, 4 and 7 of the nine, so visible and hidden layers alternate in one file.
    layer.visible = i % 3 != 1;
    layers.push_back(layer);
  }
  const SaveImage image = RgbaImage(9, 7, layers);
  CheckedFile file;
  const OpenedImage opened = RoundTrip(image, &file);
  ASSERT_EQ(opened.layers.size(), std::size(names));
  EXPECT_EQ(opened.width, 9);
  EXPECT_EQ(opened.height, 7);
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i].what);
    EXPECT_EQ(opened.layers[i].name, names[i].name);
    EXPECT_EQ(file.layers[i].name, names[i].name);
    EXPECT_EQ(opened.layers[i].visible, image.layers[i].visible);
    EXPECT_EQ(file.layers[i].visible,
              image.layers[i].visible ? "true" : "false");
    // The file puts transparency first. With seed 20 the sample at x 2, y 1 is (2, 1, 20, 23) and
    // is expected back as (23, 2, 1, 20).
    EXPECT_EQ(opened.layers[i].pixels, StoredPixels(image.layers[i]));
  }
}

TEST_F(RoundTripTest, EveryOpacityComesBack) {
  std::vector<SaveLayer> layers;
  // One layer per opacity value, so the layer index is also the expected opacity. The counter is
  // an int because a uint8_t would wrap from 255 to 0 and never reach 256.
  for (int opacity = 0; opacity < 256; ++opacity) {
    SaveLayer layer = RgbaLayer(2, 2, uint8_t(opacity));
    layer.opacity = uint8_t(opacity);
    layers.push_back(layer);
  }
  CheckedFile file;
  const OpenedImage opened = RoundTrip(RgbaImage(2, 2, layers), &file);
  ASSERT_EQ(opened.layers.size(), 256u);
  int changed = 0;
  for (int opacity = 0; opacity < 256; ++opacity) {
    // ADD_FAILURE does not end the test, so one run lists all the opacities that were lost,
    // together with the text they were written as.
    if (opened.layers[size_t(opacity)].opacity != opacity) {
      ++changed;
      ADD_FAILURE() << "opacity " << opacity << " written as \""
                    << file.layers[size_t(opacity)].alpha << "\" came back as "
                    << int(opened.layers[size_t(opacity)].opacity);
    }
  }
  EXPECT_EQ(changed, 0);
  // The texts that "%g" already gets right stay as they were.
  EXPECT_EQ(file.layers[255].alpha, "1");
  // 128 / 255 is 0.50196078, which "%g" shortens to six significant digits.
  EXPECT_EQ(file.layers[128].alpha, "0.501961");
  EXPECT_EQ(file.layers[0].alpha, "0");
}

TEST_F(RoundTripTest, EveryBlendModeComesBack) {
  // The order matters: the loop below expects the key at index i to be written as the number i.
  // The two StringToId keys are asked of the same editor that then saves and opens the file.
  const uint32_t keys[] = {FourCharCode("Nrml"),
                           FourCharCode("Drkn"),
                           FourCharCode("Mltp"),
                           FourCharCode("Lghn"),
                           FourCharCode("Scrn"),
                           editor.StringToId(LinearDodgeName),
                           FourCharCode("Ovrl"),
                           FourCharCode("Dfrn"),
                           editor.StringToId(SubtractionName)};
  std::vector<SaveLayer> layers;
  for (uint32_t key : keys) {
    SaveLayer layer = RgbaLayer(3, 1, 1);
    layer.blendKey = key;
    layers.push_back(layer);
  }
  // A key the table does not hold is stored as normal.
  SaveLayer unknown = RgbaLayer(3, 1, 1);
  unknown.blendKey = FourCharCode("Hue ");
  layers.push_back(unknown);

  CheckedFile file;
  const OpenedImage opened = RoundTrip(RgbaImage(3, 1, layers), &file);
  ASSERT_EQ(opened.layers.size(), 10u);
  // Checks both directions for the nine known keys: the number in the file and the key that the
  // module makes of it again.
  for (size_t code = 0; code < 9; ++code) {
    EXPECT_EQ(file.layers[code].blendmode, std::to_string(code));
    EXPECT_EQ(opened.layers[code].blendKey, keys[code]) << code;
  }
  EXPECT_EQ(file.layers[9].blendmode, "0");
  // The unknown key is not kept anywhere the module reads it back from, so the layer opens as
  // normal and not as "Hue ".
  EXPECT_EQ(opened.layers[9].blendKey, FourCharCode("Nrml"));
}

TEST_F(RoundTripTest, LargerImagesComeBackAtTheirStoredSize) {
  struct Case {
    int32_t w, h, storedW, storedH;
  };
  // 2000 x 1000 shrinks by 1600 / 2000 to 1600 x 800. The longer side does not have to land on
  // 1600: 2249 becomes 1599. A side that would shrink to nothing stays at 1, as in 5000 x 1.
  const Case cases[] = {{2000, 1000, 1600, 800},
                        {2249, 100, 1599, 71},
                        {1000, 1700, 941, 1600},
                        {5000, 1, 1600, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    const SaveImage image =
        RgbaImage(c.w, c.h, {RgbaLayer(c.w, c.h, 3, "big")});
    const OpenedImage opened = RoundTrip(image);
    EXPECT_EQ(opened.width, c.storedW);
    EXPECT_EQ(opened.height, c.storedH);
    ASSERT_EQ(opened.layers.size(), 1u);
    // Each stored pixel is the source pixel at the start of its share.
    const Bytes source = StoredPixels(image.layers[0]);
    const Bytes& stored = opened.layers[0].pixels;
    // Fatal, because the loops below index into the stored bytes by the expected size.
    ASSERT_EQ(stored.size(), size_t(c.storedW) * c.storedH * 4);
    // Compares a grid of every seventh row and thirteenth column. Row 0 and column 0 belong to it,
    // so an image one row high is still checked.
    for (int32_t r = 0; r < c.storedH; r += 7) {
      for (int32_t col = 0; col < c.storedW; col += 13) {
        // The division rounds down. For 2000 x 1000 stored as 1600 x 800, row 7 comes from source
        // row 7 * 1000 / 800 = 8 and column 13 from source column 13 * 2000 / 1600 = 16.
        const int64_t y = int64_t(r) * c.h / c.storedH;
        const int64_t x = int64_t(col) * c.w / c.storedW;
        const size_t at = (size_t(r) * c.storedW + col) * 4;
        const size_t from = (size_t(y) * c.w + size_t(x)) * 4;
        ASSERT_EQ(Bytes(stored.begin() + at, stored.begin() + at + 4),
                  Bytes(source.begin() + from, source.begin() + from + 4))
            << r << ", " << col;
      }
    }
  }
}

TEST_F(RoundTripTest, SavingTwiceGivesTheSameBytes) {
  const SaveImage image = RgbaImage(
      40, 30, {RgbaLayer(40, 30, 1, "one"), RgbaLayer(40, 30, 2, "two")});
  Bytes first, second;
  // The opened image is not needed here, but the checks inside RoundTrip still run for both saves.
  // Both use the same editor, so the second also shows that nothing left over from the first gets
  // into the bytes.
  RoundTrip(image, nullptr, &first);
  RoundTrip(image, nullptr, &second);
  EXPECT_EQ(first, second);
}

TEST_F(RoundTripTest, TheSampleDocumentSavesAndReopens) {
  const SaveImage image = SampleDocument();
  // The sizes expected below hold only for a document that has to be scaled down. Its pixels are
  // not compared with the source here; RoundTrip compares them with the reader's.
  ASSERT_GT(image.width, 1600);
  CheckedFile file;
  const OpenedImage opened = RoundTrip(image, &file);
  EXPECT_EQ(opened.width, 1600);
  EXPECT_EQ(opened.height, 666);
  ASSERT_EQ(opened.layers.size(), image.layers.size());
  for (size_t i = 0; i < image.layers.size(); ++i) {
    EXPECT_EQ(opened.layers[i].name, image.layers[i].name);
    EXPECT_EQ(opened.layers[i].opacity, image.layers[i].opacity);
    EXPECT_EQ(opened.layers[i].visible, image.layers[i].visible);
    EXPECT_EQ(opened.layers[i].blendKey, image.layers[i].blendKey);
  }
}

// An editor that keeps released buffers hands the module blocks that still
// hold an earlier layer's bytes: the module must ask, write and deliver the
// same as with fresh blocks, and the save must store the same bytes.
TEST_F(RoundTripTest, KeptBuffersChangeNothingTheModuleDoes) {
  const SaveImage image = SampleDocument();
  struct Seen {
    Bytes saved;
    std::vector<Bytes> pixels;
    std::vector<Editor::BufferEvent> log;
  };
  // Runs two passes of save and open on the fixture's editor. The log covers both passes, while
  // the saved bytes and pixels are those of the last one.
  auto run = [&](bool keep) {
    Seen seen;
    editor.KeepReleasedBuffers(keep);
    editor.bufferLog = &seen.log;
    for (int twice = 0; twice < 2; ++twice) {  // the second reuses the first
      SaveOutcome outcome;
      seen.saved = SaveImageBytes(editor, image, &outcome);
      EXPECT_EQ(outcome.result, 0) << outcome.message;
      const OpenedImage opened = OpenImageBytes(editor, seen.saved);
      EXPECT_EQ(opened.result, 0) << opened.message;
      seen.pixels.clear();
      for (const OpenedLayer& layer : opened.layers) {
        seen.pixels.push_back(layer.pixels);
      }
    }
    // The log pointer refers to a local of this lambda, so it has to be cleared before the lambda
    // returns.
    editor.bufferLog = nullptr;
    return seen;
  };
  const Seen fresh = run(false);
  const Seen kept = run(true);
  ASSERT_EQ(fresh.pixels.size(), image.layers.size());
  // Compared with == inside EXPECT_TRUE, so a mismatch does not print the contents of large
  // buffers.
  EXPECT_TRUE(kept.saved == fresh.saved);
  EXPECT_TRUE(kept.pixels == fresh.pixels);
  EXPECT_TRUE(kept.log == fresh.log);
  editor.KeepReleasedBuffers(false);
}

}  // namespace
}  // namespace mirelle::editor
