// Every acquisition of an editor suite failing in turn, in an open and in
// saves of three kinds of document. The request that needs the suite ends
// with SuiteUnavailable and no message; the editor then ends the sequence
// as it always does (ReadFinish, WriteFinish) and nothing the module got
// from the editor stays live: no buffer, no handle but the profile handed
// over, no suite.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/OpenSession.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "tests/module/SaveImages.h"

namespace mirelle::editor {
namespace {

const std::string BufferSuite = "Velder Buffer Suite for Plug-ins";
const std::string HandleSuite = "Velder Handle Suite for Plug-ins";
const std::string ColorSpaceSuite = "Velder ColorSpace Suite for Plug-ins";
const std::string ActionControlSuite = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

// The editor's suite access wrapped: counts acquisitions and makes the
// k-th one answer `failStatus`. The tables take no context, hence statics.
struct AcquisitionCounter {
  static inline const SuiteAccessTable* inner = nullptr;
  static inline int64_t count = 0;
  static inline int64_t failAt = 0;  // 0 = never
  static inline std::vector<std::string> names;

  static int32_t Acquire(const char* name, int32_t version,
                         const void** suite) {
    ++count;
    names.push_back(name);
    if (count == failAt) return -1;
    return inner->acquireSuite(name, version, suite);
  }
  static int32_t Release(const char* name, int32_t version) {
    return inner->releaseSuite(name, version);
  }
  static inline SuiteAccessTable table = {Acquire, Release};

  explicit AcquisitionCounter(Editor& editor) {
    inner = editor.Block().suiteAccess;
    editor.Block().suiteAccess = &table;
    Reset(0);
  }
  static void Reset(int64_t k) {
    count = 0;
    failAt = k;
    names.clear();
  }
};

class SuiteFailureSweepTest : public ::testing::Test {
 protected:
  SuiteFailureSweepTest() : editor(LoadModule()), counter(editor) {}

  void ExpectNothingLive(const std::string& what) {
    EXPECT_FALSE(editor.LastCallThrew()) << what;
    EXPECT_EQ(editor.LiveBuffers(), 0) << what;
    EXPECT_EQ(editor.LiveHandles(), 0) << what;
    EXPECT_EQ(editor.SuitesHeld(), 0) << what;
    const Faults& faults = editor.SeenFaults();
    EXPECT_EQ(
        faults.foreignDisposals + faults.nullDisposals + faults.releasesUnheld,
        0)
        << what;
  }

  Editor editor;
  AcquisitionCounter counter;
};

std::vector<uint8_t> TwoLayerFile(Editor& editor) {
  SaveImage image = testing::RgbaImage(4, 3,
                                       {testing::RgbaLayer(4, 3, 1, "Ground"),
                                        testing::RgbaLayer(4, 3, 2, "Top")});
  image.layers[1].blendKey = FourCharCode("Scrn");
  SaveOutcome outcome;
  std::vector<uint8_t> bytes = SaveImageBytes(editor, image, &outcome);
  EXPECT_EQ(outcome.result, 0) << outcome.message;
  return bytes;
}

TEST_F(SuiteFailureSweepTest, EveryAcquisitionOfAnOpen) {
  const std::vector<uint8_t> file = TwoLayerFile(editor);
  AcquisitionCounter::Reset(0);
  const OpenedImage whole = OpenImageBytes(editor, file);
  ASSERT_EQ(whole.result, 0) << whole.message;
  ASSERT_EQ(whole.layers.size(), 2u);
  const int64_t acquisitions = AcquisitionCounter::count;
  // The profile's buffer and handle, the blend conversion's action control.
  const std::set<std::string> acquired(AcquisitionCounter::names.begin(),
                                       AcquisitionCounter::names.end());
  EXPECT_EQ(acquired, (std::set<std::string>{BufferSuite, HandleSuite,
                                             ActionControlSuite}));

  for (int64_t k = 1; k <= acquisitions; ++k) {
    AcquisitionCounter::Reset(k);
    const OpenedImage image = OpenImageBytes(editor, file);
    const std::string what = "acquisition " + std::to_string(k) + " (" +
                             AcquisitionCounter::names[size_t(k - 1)] +
                             ") failed";
    EXPECT_EQ(image.result, SuiteUnavailable) << what;
    EXPECT_EQ(image.message, "") << what;
    ExpectNothingLive(what);
  }
  AcquisitionCounter::Reset(0);
}

struct SaveCase {
  const char* name;
  SaveImage image;
  std::set<std::string> suites;  // acquired by a save that succeeds
};

std::vector<SaveCase> SaveCases() {
  std::vector<SaveCase> cases;
  // 8-bit RGBA with a mask and a transparency channel, a skipped layer.
  SaveImage rgba = testing::RgbaImage(
      5, 4,
      {testing::RgbaLayer(5, 4, 1, "A"), testing::RgbaLayer(5, 4, 2, "B"),
       testing::RgbaLayer(5, 4, 3, "C")});
  rgba.layers[0].hasMask = true;
  rgba.layers[0].mask = testing::WholeChannel(5, 4, 128);
  rgba.layers[1].hasTransparency = true;
  rgba.layers[1].transparency = testing::WholeChannel(5, 4, 64);
  rgba.layers[2].skip = true;
  cases.push_back({"rgba8", rgba, {BufferSuite, ActionControlSuite}});

  // 16-bit CMYK: the colour-space suite for the reduction and conversion.
  SaveImage cmyk;
  cmyk.mode = ModeCmyk;
  cmyk.depth = 16;
  cmyk.planes = 5;
  cmyk.transparencyPlane = 4;
  cmyk.width = 3;
  cmyk.height = 2;
  SaveLayer layer;
  layer.name = "Ink";
  layer.blendKey = FourCharCode("Mltp");
  layer.samples.assign(size_t(3 * 2 * 5 * 2), 0x40);
  cmyk.layers.push_back(layer);
  cases.push_back(
      {"cmyk16", cmyk, {BufferSuite, ColorSpaceSuite, ActionControlSuite}});

  // Above the size limit: downscaled through the editor.
  SaveImage wide =
      testing::RgbaImage(1700, 2, {testing::RgbaLayer(1700, 2, 9, "Wide")});
  cases.push_back({"wide", wide, {BufferSuite, ActionControlSuite}});
  return cases;
}

TEST_F(SuiteFailureSweepTest, EveryAcquisitionOfASave) {
  for (const SaveCase& c : SaveCases()) {
    AcquisitionCounter::Reset(0);
    SaveOutcome whole;
    SaveImageBytes(editor, c.image, &whole);
    ASSERT_EQ(whole.result, 0) << c.name << ": " << whole.message;
    const int64_t acquisitions = AcquisitionCounter::count;
    const std::set<std::string> acquired(AcquisitionCounter::names.begin(),
                                         AcquisitionCounter::names.end());
    EXPECT_EQ(acquired, c.suites) << c.name;

    for (int64_t k = 1; k <= acquisitions; ++k) {
      AcquisitionCounter::Reset(k);
      SaveOutcome outcome;
      SaveImageBytes(editor, c.image, &outcome);
      const std::string what =
          std::string(c.name) + ", acquisition " + std::to_string(k) + " (" +
          AcquisitionCounter::names[size_t(k - 1)] + ") failed";
      EXPECT_EQ(outcome.result, SuiteUnavailable) << what;
      EXPECT_EQ(outcome.message, "") << what;
      EXPECT_EQ(outcome.exchangeFaults, 0) << what;
      ExpectNothingLive(what);
    }
  }
  AcquisitionCounter::Reset(0);
}

}  // namespace
}  // namespace mirelle::editor
