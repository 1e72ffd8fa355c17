// The save sequence through PluginMain: the stored size, the exchange
// fields, skipped layers, the channels, the colour modes, and every failure
// with its message and code.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/ColorConversion.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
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

// The names given to FailSuite in the two "suite missing" cases below.
const char* const ColorSpaceSuite = "Velder ColorSpace Suite for Plug-ins";
const char* const ActionControlSuite = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

// The tests drive the module in two ways. Save runs a whole sequence and returns the file's bytes,
// which the independent reader then parses. SetImage fills the call block so that a test can send
// the selectors one by one with editor.Call and look at the block between calls. The destructor
// checks the fixture's own editor only, so tests that plant a fault in a separate Editor check
// that one's buffers themselves.
class SaveTest : public ::testing::Test {
 protected:
  SaveTest() : editor(LoadModule()) {}
  ~SaveTest() override {
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
    EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
    EXPECT_EQ(editor.SeenFaults().releasesUnheld, 0);
  }

  // The call block describes a `width` x `height` 8-bit RGB image in
  // `file`, without document records or an exchange buffer.
  void SetImage(EditorHandle file, int32_t width, int32_t height) {
    HostCallBlock& block = editor.Block();
    DescribeSaveImage(block, file, RgbaImage(width, height));
    // The block belongs to the editor and lasts from one sequence to the next, so both pointers
    // are cleared here instead of being left to whatever an earlier sequence put there.
    block.documentInfo = nullptr;
    block.pixelData = nullptr;
  }

  // Checks only the exchange faults; whether the save succeeded is left in `outcome` for the
  // caller to check.
  Bytes Save(const SaveImage& image, SaveOutcome& outcome,
             const SaveOptions& options = {}) {
    Bytes bytes = SaveImageBytes(editor, image, &outcome, options);
    EXPECT_EQ(outcome.exchangeFaults, 0);
    return bytes;
  }

  Editor editor;
};

// Keeps the file's order, so a comparison with the result checks the order of the layers as well
// as which ones were stored.
std::vector<std::string> Names(const CheckedFile& file) {
  std::vector<std::string> names;
  for (const auto& layer : file.layers) names.push_back(layer.name);
  return names;
}

// ---- stored size
// -------------------------------------------------------------

TEST_F(SaveTest, TheStoredSizeKeepsUnder1600Pixels) {
  struct Case {
    int32_t w, h, storedW, storedH;
  };
  // 1000 x 1700 shrinks by 1600 / 1700, which takes 1000 to 941.2 and so to 941. An image at the
  // limit keeps its size, and a smaller one is not enlarged. For 100000 x 30 the height would be
  // 0.48 and is held at 1.
  const Case cases[] = {
      {3200, 2400, 1600, 1200},
      {2000, 1000, 1600, 800},
      {1000, 1700, 941, 1600},
      {1601, 1601, 1600, 1600},
      {1600, 1600, 1600, 1600},
      {2249, 100, 1599, 71},
      {800, 600, 800, 600},
      {1, 1, 1, 1},
      // No stored side of 0: these would be 1600 x 0 and 0 x 1600.
      {5000, 1, 1600, 1},
      {1601, 1, 1600, 1},
      {1, 5000, 1, 1600},
      {100000, 30, 1600, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    SaveOutcome outcome;
    // The image has no layers, so the stored size is tested without sample data, even for a width
    // of 100000.
    const Bytes bytes = Save(RgbaImage(c.w, c.h, {}), outcome);
    ASSERT_EQ(outcome.result, 0) << outcome.message;
    CheckedFile file;
    ASSERT_TRUE(ReadSavedFile(bytes, file));
    EXPECT_EQ(file.width, c.storedW);
    EXPECT_EQ(file.height, c.storedH);
    // The file opens again at that size.
    const OpenedImage opened = OpenImageBytes(editor, bytes);
    EXPECT_EQ(opened.result, 0) << opened.message;
    EXPECT_EQ(opened.width, c.storedW);
    EXPECT_EQ(opened.height, c.storedH);
  }
}

TEST_F(SaveTest, AnImageWiderThanTheLimitIsStoredScaled) {
  SaveImage image = RgbaImage(1700, 3, {RgbaLayer(1700, 3, 5, "wide")});
  SaveOutcome outcome;
  const Bytes bytes = Save(image, outcome);
  ASSERT_EQ(outcome.result, 0) << outcome.message;
  CheckedFile file;
  ASSERT_TRUE(ReadSavedFile(bytes, file));
  EXPECT_EQ(file.width, 1600);
  // 3 * 1600 / 1700 is 2.82, and the height is rounded down to 2, not to the nearest number.
  EXPECT_EQ(file.height, 2);
  ASSERT_EQ(file.layers.size(), 1u);
  EXPECT_EQ(file.layers[0].pixels.size(), 1600u * 2 * 4);
}

// ---- exchange fields
// -----------------------------------------------------------

TEST_F(SaveTest, WriteLayerStartDescribesTheBufferToFill) {
  struct Case {
    int16_t depth, planes;
    int32_t width, height;
    int16_t colBytes;
    int32_t planeBytes;
  };
  // In the first case a pixel has 4 planes of 2 bytes, so colBytes is 8. A row of 7 pixels is then
  // 56 bytes, and the buffer for 3 rows is 168.
  const Case cases[] = {
      {16, 4, 7, 3, 8, 2},
      {8, 3, 5, 2, 3, 1},
      {32, 5, 2, 2, 20, 4},
      {8, 4, 70000, 1, 4, 1},  // wider than 16 bits
  };
  // All the cases write to this one file, so it is closed and removed only after the loop.
  const std::string path = TemporaryPath(".mirl");
  EditorFile file = EditorFile::CreateForWriting(path);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.depth << "-bit, " << c.planes << " planes, " << c.width);
    HostCallBlock& b = editor.Block();
    b.fileHandle = file.Handle();
    b.imageMode = ModeRgb;
    b.depth = c.depth;
    b.planes = c.planes;
    b.imageWidth = c.width;
    b.imageHeight = c.height;
    ASSERT_EQ(editor.Call(WritePrepare), 0);
    ASSERT_EQ(editor.Call(WriteStart), 0);
    ASSERT_EQ(editor.Call(WriteLayerStart), 0);
    EXPECT_EQ(b.colBytes, c.colBytes);
    EXPECT_EQ(b.planeBytes, c.planeBytes);
    EXPECT_EQ(b.rowBytes, c.colBytes * c.width);
    EXPECT_EQ(b.loPlane, 0);
    EXPECT_EQ(b.hiPlane, c.planes - 1);
    // The plane map is the identity for all six entries looked at, also for those past the image's
    // plane count.
    for (int16_t k = 0; k < 6; ++k) EXPECT_EQ(b.planeMap[k], k);
    EXPECT_EQ(b.rectTop, 0);
    EXPECT_EQ(b.rectLeft, 0);
    EXPECT_EQ(b.rectBottom, int16_t(c.height));
    // The 16-bit rectangle cannot hold 70000 and carries the wrapped value 4464. The full width is
    // in the 32-bit rectangle, which is checked below.
    EXPECT_EQ(b.rectRight, int16_t(c.width));
    EXPECT_EQ(b.rect32Bottom, c.height);
    EXPECT_EQ(b.rect32Right, c.width);
    // The first factor is widened to 64 bits, so the whole product is computed in 64 bits.
    EXPECT_EQ(editor.BufferSize(b.pixelData),
              int64_t(c.colBytes) * c.width * c.height);
    // The layer is finished without a WriteLayerContinue. The module must still give up the buffer
    // and clear the pointer, and WriteFinish must still succeed.
    EXPECT_EQ(editor.Call(WriteLayerFinish), 0);
    EXPECT_EQ(b.pixelData, nullptr);
    EXPECT_EQ(editor.Call(WriteFinish), 0);
  }
  // Closed before it is removed, because some systems refuse to delete a file that is open.
  file.Close();
  std::remove(path.c_str());
}

// ---- failures
// -------------------------------------------------------------------

struct FailureCase {
  const char* what;
  SaveImage image;
  // Plants the fault in a new editor before the save begins. It is null where the image alone
  // causes the failure.
  std::function<void(Editor&)> arrange;
  int16_t selector;
  int16_t result;
  // Empty for the cases that answer SuiteUnavailable: there the code is all that the editor gets.
  const char* message;
};

// One layer of zero samples in four planes, none of them transparency. The buffer follows the
// depth: 3 x 3 at 16 bits takes 3 * 3 * 4 * 2 = 72 bytes.
SaveImage Cmyk(int32_t w, int32_t h, int16_t depth) {
  SaveImage image;
  image.mode = ModeCmyk;
  image.depth = depth;
  image.planes = 4;
  image.transparencyPlane = 0;
  image.width = w;
  image.height = h;
  SaveLayer layer;
  layer.samples.assign(size_t(w) * h * 4 * (depth / 8), 0);
  image.layers.push_back(layer);
  return image;
}

// Takes the image by value, so the change is made to a copy and the call can stand inside the case
// table.
SaveImage WithMode(SaveImage image, int16_t mode) {
  image.mode = mode;
  return image;
}

TEST_F(SaveTest, EveryFailureReportsItsMessageAndCode) {
  // The limit of 1000 is below the 40 * 40 * 4 = 6400 bytes of the layer. Request 1 is the layer's
  // buffer and request 2 the one for the 8-bit samples, so these numbers depend on the order in
  // which the module asks. Both CMYK conversion cases set the same status, and the depth decides
  // where it strikes: 16-bit samples fail when they are reduced, while 8-bit samples get as far as
  // the colour conversion.
  const FailureCase cases[] = {
      {"mode the module cannot convert",
       WithMode(RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}), ModeIndexed), nullptr,
       ValidateStart, ErrorTextSet, "cannot convert color space"},
      {"no memory for the layer", RgbaImage(40, 40, {RgbaLayer(40, 40, 1)}),
       [](Editor& e) { e.SetBufferLimit(1000); }, WriteLayerStart, ErrorTextSet,
       "not enough memory for layer data"},
      {"layer buffer granted smaller",
       RgbaImage(40, 40, {RgbaLayer(40, 40, 1)}),
       [](Editor& e) { e.ShrinkBufferRequest(1); }, WriteLayerStart,
       ErrorTextSet, "not enough memory for layer data"},
      {"no memory for the 8-bit samples", RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}),
       [](Editor& e) { e.RefuseBufferRequest(2); }, WriteLayerContinue,
       ErrorTextSet, "not enough memory for 8Bit data"},
      {"reduction to 8 bits fails", Cmyk(3, 3, 16),
       [](Editor& e) { e.convertStatus = 4; }, WriteLayerContinue, ErrorTextSet,
       "cannot convert to 8Bit"},
      {"colour conversion fails", Cmyk(3, 3, 8),
       [](Editor& e) { e.convertStatus = 4; }, WriteLayerContinue, ErrorTextSet,
       "cannot convert layer data"},
      {"downscaling fails", RgbaImage(1700, 2, {RgbaLayer(1700, 2, 1)}),
       [](Editor& e) {
         // A non-zero return reports failure. The image is 1700 wide because the resampler is
         // needed only above the limit of 1600.
         e.onResamplePixels = [](const PixelMap*, PixelMap*, Rect16*,
                                 const ResampleCoordinate*,
                                 int32_t) -> int16_t { return 12; };
       },
       WriteLayerContinue, ErrorTextSet, "cannot downscale layer data"},
      {"no resample service", RgbaImage(1700, 2, {RgbaLayer(1700, 2, 1)}),
       [](Editor& e) { e.Block().resampleService = nullptr; },
       WriteLayerContinue, ErrorTextSet, "cannot downscale layer data"},
      {"colour-space suite missing", Cmyk(3, 3, 8),
       [](Editor& e) { e.FailSuite(ColorSpaceSuite, 5); }, WriteLayerContinue,
       SuiteUnavailable, ""},
      {"action-control suite missing", RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}),
       [](Editor& e) { e.FailSuite(ActionControlSuite, 5); },
       WriteLayerContinue, SuiteUnavailable, ""},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor for each case, so that a planted fault cannot carry over into the next one.
    Editor fresh(LoadModule());
    if (c.arrange) c.arrange(fresh);
    SaveOutcome outcome;
    const Bytes bytes = SaveImageBytes(fresh, c.image, &outcome);
    // Selector, code and message are checked together, since several cases share a code and differ
    // only in where they fail or in the text.
    EXPECT_EQ(outcome.failedSelector, c.selector);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.exchangeFaults, 0);
    EXPECT_EQ(fresh.LiveBuffers(), 0);
    EXPECT_EQ(fresh.SuitesHeld(), 0);
    if (c.selector == ValidateStart) {
      EXPECT_TRUE(bytes.empty());  // refused before anything was written
    } else {
      // The write still finishes: a file without the failed layer.
      CheckedFile file;
      ASSERT_TRUE(ReadSavedFile(bytes, file));
      EXPECT_EQ(file.layers.size(), 0u);
    }
  }
}

TEST_F(SaveTest, ProductsThatOverflowAreRefusedWithoutAskingTheEditor) {
  struct Case {
    int32_t w, h;
    int16_t depth, planes;
  };
  // The sizes overflow at different widths. 40000 x 40000 x 4 is 6,400,000,000 bytes, which in 32
  // bits would wrap to 2,105,032,704 and look like a size that could be granted.
  const Case cases[] = {{40000, 40000, 8, 4},
                        {65536, 65536, 8, 1},  // 2^32: wraps to 0
                        {20000, 20000, 32, 4},
                        {70000, 70000, 16, 3},
                        // Beyond 64 bits: 2^64 bytes and more.
                        {INT32_MAX, INT32_MAX, 8, 4},
                        {INT32_MAX, INT32_MAX, 32, 56}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    Editor fresh(LoadModule());
    // The layer has no samples: the refusal has to come before any are needed, and the test could
    // not allocate them at these sizes.
    SaveImage image = RgbaImage(c.w, c.h, {SaveLayer()});
    image.depth = c.depth;
    image.planes = c.planes;
    image.transparencyPlane = 0;
    SaveOutcome outcome;
    SaveImageBytes(fresh, image, &outcome);
    EXPECT_EQ(outcome.failedSelector, WriteLayerStart);
    EXPECT_EQ(outcome.result, ErrorTextSet);
    EXPECT_EQ(outcome.message, "not enough memory for layer data");
    // No request at all shows that the module finds the overflow itself and does not rely on the
    // editor to refuse a wrapped size.
    EXPECT_EQ(fresh.BufferRequests(), 0);
    EXPECT_EQ(fresh.LiveBuffers(), 0);
  }
}

TEST_F(SaveTest, AFileThatCannotBePositionedWritesNothing) {
  // The handle is invalid from the start, so WriteStart is the first call to fail.
  SaveOutcome outcome = SaveImageTo(editor, EditorFile::Invalid(),
                                    RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}));
  EXPECT_EQ(outcome.failedSelector, WriteStart);
  EXPECT_EQ(outcome.result, ErrorTextSet);
  EXPECT_EQ(outcome.message, "cannot set file pos");
  // WriteFinish after the failed WriteStart answers NoError.
  ASSERT_FALSE(outcome.calls.empty());
  // The editor ends the sequence with WriteFinish even after the failure, so the module has to
  // accept that call with no document begun.
  EXPECT_EQ(outcome.calls.back().selector, WriteFinish);
  EXPECT_EQ(outcome.calls.back().result, 0);
}

TEST_F(SaveTest, AFileThatCannotBeWrittenFailsAtWriteFinish) {
  // This file can be positioned, so WriteStart and the layer calls succeed and the failure first
  // shows at WriteFinish.
  EditorFile readOnly = EditorFile::FromBytes({1, 2, 3});
  SaveOutcome outcome = SaveImageTo(editor, readOnly.Handle(),
                                    RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}));
  EXPECT_EQ(outcome.failedSelector, WriteFinish);
  EXPECT_EQ(outcome.result, ErrorTextSet);
  EXPECT_EQ(outcome.message, "cannot save file");
}

TEST_F(SaveTest, TheEstimateIsLayersTimesAreaTimesFour) {
  SaveOutcome outcome;
  Save(RgbaImage(
           30, 20,
           {RgbaLayer(30, 20, 1), RgbaLayer(30, 20, 2), RgbaLayer(30, 20, 3)}),
       outcome);
  EXPECT_EQ(outcome.result, 0);
  // 3 layers * 30 * 20 pixels * 4 bytes gives 7200. The factor is 4 bytes for each pixel.
  EXPECT_EQ(outcome.estimatedBytes, 3 * 30 * 20 * 4);
}

// ---- skipped layers
// -------------------------------------------------------------

TEST_F(SaveTest, SkippedLayersAreNotStored) {
  struct Case {
    const char* what;
    // Two separate marks, and either one is enough to leave a layer out. In the case "all", the
    // first two layers are skipped by `skip` and the third by its entry.
    std::vector<bool> skip, skipEntry;
    // With 2, the third layer's entry lies past the end of the list, so its mark has no effect and
    // "c" is stored. The cases with -1 expect the marks of all three entries to count.
    int32_t entryCount;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"none",
       {false, false, false},
       {false, false, false},
       -1,
       {"a", "b", "c"}},
      {"skipLayer",
       {false, true, false},
       {false, false, false},
       -1,
       {"a", "c"}},
      {"skipEntry", {false, false, false}, {true, false, true}, -1, {"b"}},
      // Past the end of the entry list only skipLayer skips.
      {"no entry for the last",
       {false, false, false},
       {false, false, true},
       2,
       {"a", "b", "c"}},
      {"all", {true, true, false}, {false, false, true}, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveImage image =
        RgbaImage(3, 2,
                  {RgbaLayer(3, 2, 1, "a"), RgbaLayer(3, 2, 2, "b"),
                   RgbaLayer(3, 2, 3, "c")});
    for (size_t i = 0; i < 3; ++i) {
      image.layers[i].skip = c.skip[i];
      image.layers[i].skipEntry = c.skipEntry[i];
    }
    SaveOptions options;
    options.layerEntryCount = c.entryCount;
    SaveOutcome outcome;
    const Bytes bytes = Save(image, outcome, options);
    // Skipping is not a failure: even the case that skips all three layers must succeed and leave
    // a file that reads as one without layers.
    EXPECT_EQ(outcome.result, 0) << outcome.message;
    CheckedFile file;
    ASSERT_TRUE(ReadSavedFile(bytes, file));
    EXPECT_EQ(Names(file), c.stored);
  }
}

// ---- channels and documentInfo
// ----------------------------------------------------

TEST_F(SaveTest, MaskAndTransparencyReachTheFile) {
  struct Case {
    const char* what;
    bool mask, transparency, documentInfo, entries, documentTransparency;
    uint8_t expected;
  };
  // Each channel that applies scales the transparency by 128 / 255. One channel takes 255 to 128,
  // and a second takes 128 to 64.25, stored as 64. Without documentInfo neither channel is
  // reachable and 255 stays. In the last case the layer has both channels too, but without entries
  // only the document's transparency counts, so the result is 128 and not 64.
  const Case cases[] = {
      {"mask then transparency", true, true, true, true, false, 64},
      {"mask only", true, false, true, true, false, 128},
      {"without documentInfo", true, true, false, true, false, 255},
      {"document transparency without entries", true, true, true, false, true,
       128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveLayer layer = RgbaLayer(4, 3, 0);
    // Byte 3 of each pixel is its transparency. Setting it to 255 makes the stored value depend on
    // the channels alone.
    for (size_t i = 3; i < layer.samples.size(); i += 4) layer.samples[i] = 255;
    layer.hasMask = c.mask;
    // The channel is filled in whatever the case says; the flags beside it decide whether it is
    // offered.
    layer.mask = testing::WholeChannel(4, 3, 128);
    layer.hasTransparency = c.transparency;
    layer.transparency = testing::WholeChannel(4, 3, 128);
    SaveImage image = RgbaImage(4, 3, {layer});
    image.useLayerEntries = c.entries;
    image.hasDocumentTransparency = c.documentTransparency;
    image.documentTransparency = testing::WholeChannel(4, 3, 128);
    SaveOptions options;
    options.provideDocumentInfo = c.documentInfo;
    SaveOutcome outcome;
    const Bytes bytes = Save(image, outcome, options);
    ASSERT_EQ(outcome.result, 0) << outcome.message;
    CheckedFile file;
    ASSERT_TRUE(ReadSavedFile(bytes, file));
    ASSERT_EQ(file.layers.size(), 1u);
    // Steps by whole pixels, because transparency is the first of a stored pixel's four bytes.
    for (size_t i = 0; i < file.layers[0].pixels.size(); i += 4) {
      EXPECT_EQ(file.layers[0].pixels[i], c.expected) << i / 4;
    }
  }
}

// ---- colour modes
// ---------------------------------------------------------------

TEST_F(SaveTest, EveryAdmittedModeIsStoredAsRgb) {
  struct Case {
    int16_t mode, planes;
    // A transparency of 0 means the image has no such plane. The colour samples of a pixel go into
    // a four-byte colour from `firstByte` on, `samples` of them: the first case puts its single
    // sample into byte 3, and the cases with four samples fill all four bytes.
    int32_t transparency, space, firstByte, samples;
  };
  const Case cases[] = {
      {1, 2, 1, 4, 3, 1}, {1, 1, 0, 4, 3, 1}, {4, 5, 4, 2, 0, 4},
      {4, 4, 0, 2, 0, 4}, {5, 4, 3, 5, 1, 3}, {6, 3, 0, 1, 1, 3},
      {9, 4, 3, 3, 1, 3},
  };
  const int32_t w = 5, h = 3;
  for (const Case& c : cases) {
    // The same 8-bit values are sent at three depths, and the result expected in the file is the
    // same for all of them.
    for (int16_t depth : {8, 16, 32}) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << c.planes
                                        << " planes, depth " << depth);
      // 8-bit sample values, delivered at `depth` so that they reduce back.
      std::vector<uint8_t> values;
      for (int32_t p = 0; p < w * h; ++p) {
        // Values are interleaved by pixel, so plane k of pixel p is at p * planes + k. Pixel 2,
        // plane 1 gets 26 + 50 + 7 = 83. Larger sums wrap at 256: pixel 14, plane 4 gives 389 and
        // is kept as 133.
        for (int k = 0; k < c.planes; ++k)
          values.push_back(uint8_t(p * 13 + k * 50 + 7));
      }
      SaveLayer layer;
      for (uint8_t v : values) {
        if (depth == 16) {
          // Full scale at 16 bits is 32768, not 65535, and adding 127 rounds to the nearest step.
          // 255 becomes 32768 and 83 becomes 10666.
          const uint16_t wide = uint16_t((v * 32768 + 127) / 255);
          // Low byte first: 10666 is written as 170, then 41.
          layer.samples.insert(layer.samples.end(),
                               {uint8_t(wide), uint8_t(wide >> 8)});
        } else if (depth == 32) {
          // At 32 bits a sample is a float from 0 to 1, and its four bytes are copied in the
          // machine's own order.
          const float f = v / 255.0f;
          const auto* b = reinterpret_cast<const uint8_t*>(&f);
          layer.samples.insert(layer.samples.end(), b, b + 4);
        } else {
          layer.samples.push_back(v);
        }
      }
      SaveImage image;
      image.mode = c.mode;
      image.depth = depth;
      image.planes = c.planes;
      image.transparencyPlane = c.transparency;
      image.width = w;
      image.height = h;
      image.layers.push_back(layer);
      SaveOutcome outcome;
      const Bytes bytes = Save(image, outcome);
      ASSERT_EQ(outcome.result, 0) << outcome.message;
      CheckedFile file;
      ASSERT_TRUE(ReadSavedFile(bytes, file));
      ASSERT_EQ(file.layers.size(), 1u);
      for (int32_t p = 0; p < w * h; ++p) {
        // Works out the expected colour with the editor's own conversion, which replaces the
        // samples in place and leaves red, green and blue in bytes 1 to 3. The test therefore
        // checks that the module picks the right planes and colour space, not the conversion
        // formula itself.
        uint8_t colour[4] = {0, 0, 0, 0};
        for (int k = 0; k < c.samples; ++k) {
          colour[c.firstByte + k] = values[size_t(p * c.planes + k)];
        }
        ConvertColorsToRgb(c.space, colour, 1);
        // Plane 0 holds a colour sample in each of the cases, so 0 is free to mean "no
        // transparency", and such pixels must be stored opaque.
        const uint8_t t = c.transparency
                              ? values[size_t(p * c.planes + c.transparency)]
                              : 255;
        const uint8_t* stored = &file.layers[0].pixels[size_t(p) * 4];
        EXPECT_EQ(Bytes(stored, stored + 4),
                  (Bytes{t, colour[1], colour[2], colour[3]}))
            << "pixel " << p;
      }
    }
  }
}

// ---- after a WriteStart that could not position the file
// ---------------------------------------------------------------------------
// Nothing of an earlier, unfinished sequence is written, and layer requests
// answer as they would with a document.

TEST_F(SaveTest, AFailedWriteStartLeavesNoEarlierDocumentToWrite) {
  // A save that got as far as WriteStart and was never finished.
  EditorFile earlier = EditorFile::FromBytes({});
  SetImage(earlier.Handle(), 4, 4);
  ASSERT_EQ(editor.Call(WritePrepare), 0);
  // Leaves a document begun in the module, with no WriteFinish to end it. The next save runs in
  // the same editor, so that document would still be there if WriteStart did not drop it first.
  ASSERT_EQ(editor.Call(WriteStart), 0);

  SaveOutcome outcome = SaveImageTo(editor, EditorFile::Invalid(),
                                    RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}));
  EXPECT_EQ(outcome.failedSelector, WriteStart);
  EXPECT_EQ(outcome.result, ErrorTextSet);
  EXPECT_EQ(outcome.message, "cannot set file pos");
  ASSERT_FALSE(outcome.calls.empty());
  EXPECT_EQ(outcome.calls.back().selector, WriteFinish);
  EXPECT_EQ(outcome.calls.back().result, 0);
  // An earlier document that had survived would be written here, to a handle that cannot take it.
  // An empty message and a result of 0 show that nothing was attempted.
  EXPECT_EQ(outcome.calls.back().message, "");
}

TEST_F(SaveTest, LayerRequestsAfterAFailedWriteStart) {
  struct Case {
    uint8_t skipLayer;
    int16_t continueResult;
  };
  // A skipped layer stores nothing whether or not there is a document; a
  // layer to store has nowhere to go.
  const Case cases[] = {{1, 0}, {0, WriteFailed}};
  for (const Case& c : cases) {
    SetImage(EditorFile::Invalid(), 4, 4);
    ASSERT_EQ(editor.Call(WritePrepare), 0);
    // The sequence is carried on by hand after this failure, to reach layer calls that have no
    // document behind them.
    ASSERT_EQ(editor.Call(WriteStart), ErrorTextSet);
    HostCallBlock& block = editor.Block();
    block.layerIndex = 0;
    block.skipLayer = c.skipLayer;
    // Starting a layer succeeds even so; the missing document matters only when WriteLayerContinue
    // has something to store.
    EXPECT_EQ(editor.Call(WriteLayerStart), 0);
    EXPECT_EQ(editor.Call(WriteLayerContinue), c.continueResult)
        << "skipLayer " << int(c.skipLayer);
    // WriteFailed comes without a text, unlike the failures that answer ErrorTextSet, and the text
    // of the failed WriteStart must not show up again.
    EXPECT_EQ(editor.LastMessage(), "");
    // Needed even after a failed WriteLayerContinue: the layer's buffer must be given back, or the
    // destructor's count of live buffers would not be 0.
    EXPECT_EQ(editor.Call(WriteLayerFinish), 0);
    EXPECT_EQ(editor.Call(WriteFinish), 0);
    block.skipLayer = 0;
  }
}

}  // namespace
}  // namespace mirelle::editor
