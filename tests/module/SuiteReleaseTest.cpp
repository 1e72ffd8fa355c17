// When the module gives the editor's suites back: only after the finishing
// selectors, once per acquisition, and not at all without suite access.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::editor {
namespace {

// Drives the loaded module through editor calls and watches when it hands back a suite it holds.
// Each test first makes the module acquire the buffer suite, then sends selectors and compares the
// editor's count of held suites and its release log with what is expected. The fixture's
// destructor sends a last finishing call, so every test also ends with a check that no suite or
// buffer is left over.
const std::string bufferName = "Velder Buffer Suite for Plug-ins";

class SuiteReleaseTest : public ::testing::Test {
 protected:
  SuiteReleaseTest()
      : editor(LoadModule()),
        file(EditorFile::FromBytes(
            {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 1})) {
    editor.Block().fileHandle = file.Handle();
    editor.Block().imageMode = ModeRgb;
  }
  // Suite access has to come back before the last ValidateFinish, because without it the module
  // keeps what it holds and the checks below would fail.
  ~SuiteReleaseTest() override {
    editor.WithoutSuiteAccess(false);
    editor.Call(ValidateFinish);
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SeenFaults().releasesUnheld, 0);
  }

  // The module returns a pixel buffer at ReadLayerFinish: it now holds the
  // buffer suite.
  void MakeTheModuleHoldTheBufferSuite() {
    // The ASSERTs here leave only this helper, not the calling test, which carries on after a
    // failure.
    int32_t size = 16;
    editor.Block().pixelData = editor.AllocateBuffer(&size, size);
    ASSERT_EQ(editor.Call(ReadLayerFinish), 0);
    ASSERT_EQ(editor.HeldSuites().count(bufferName), 1u);
  }

  Editor editor;
  EditorFile file;
};

struct ReleaseCase {
  int16_t selector;
  bool releases;
};

TEST_F(SuiteReleaseTest, OnlyTheFinishingSelectorsRelease) {
  const ReleaseCase cases[] = {
      {SelectorAbout, false},
      {ReadPrepare, false},
      {ReadContinue, false},
      {ReadFinish, true},
      {ValidatePrepare, false},
      {ValidateStart, false},
      {ValidateContinue, false},
      {ValidateFinish, true},
      {EstimatePrepare, false},
      {EstimateStart, false},
      {EstimateContinue, false},
      {EstimateFinish, true},
      {WritePrepare, false},
      {WriteContinue, false},
      {WriteFinish, true},
      {CheckFile, true},
      {18, false},
      {25, false},
      {34, false},
      {ReadLayerFinish, false},
      {WriteLayerFinish, false},
      {41, false},
      {-4, false},
      {-8, false},
  };
  // Every round starts with the suite held and an empty log, so a release seen afterwards belongs
  // to the selector under test.
  for (const ReleaseCase& c : cases) {
    MakeTheModuleHoldTheBufferSuite();
    editor.ClearReleaseLog();
    editor.Block().pixelData = nullptr;
    // The result is ignored on purpose: only the release counts here, whether or not the selector
    // succeeds.
    editor.Call(c.selector);
    EXPECT_EQ(editor.SuitesHeld() == 0, c.releases) << c.selector;
    EXPECT_EQ(editor.ReleaseLog().size(), c.releases ? 1u : 0u) << c.selector;
    // Gives the suite back after selectors that kept it, so the next round acquires it anew.
    editor.Call(ValidateFinish);
  }
}

TEST_F(SuiteReleaseTest, ASuiteIsAcquiredOncePerSequence) {
  // Three uses leave a hold count of 1, so the module keeps the suite between calls instead of
  // acquiring it each time.
  for (int i = 0; i < 3; ++i) MakeTheModuleHoldTheBufferSuite();
  EXPECT_EQ(editor.HeldSuites().at(bufferName), 1);
  editor.ClearReleaseLog();
  EXPECT_EQ(editor.Call(WriteFinish), 0);
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{bufferName});
  EXPECT_EQ(editor.Call(WriteFinish), 0);  // nothing is held any more
  EXPECT_EQ(editor.ReleaseLog().size(), 1u);
}

TEST_F(SuiteReleaseTest, AfterAReleaseTheNextUseAcquiresAgain) {
  MakeTheModuleHoldTheBufferSuite();
  editor.Call(EstimateFinish);
  ASSERT_EQ(editor.SuitesHeld(), 0);
  MakeTheModuleHoldTheBufferSuite();
  EXPECT_EQ(editor.SuitesHeld(), 1);
}

// A finishing call without suite access still succeeds but releases nothing. The module must
// remember the suite it holds, so that the next finishing call with access can return it.
TEST_F(SuiteReleaseTest, WithoutSuiteAccessTheSuitesWaitForTheNextRelease) {
  MakeTheModuleHoldTheBufferSuite();
  editor.WithoutSuiteAccess(true);
  editor.ClearReleaseLog();
  EXPECT_EQ(editor.Call(ValidateFinish), 0);
  EXPECT_TRUE(editor.ReleaseLog().empty());
  EXPECT_EQ(editor.SuitesHeld(), 1);
  editor.WithoutSuiteAccess(false);
  EXPECT_EQ(editor.Call(ValidateFinish), 0);
  EXPECT_EQ(editor.SuitesHeld(), 0);
}

TEST_F(SuiteReleaseTest, CheckFileReleasesWhateverItsVerdict) {
  const std::vector<std::vector<uint8_t>> files = {
      {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 1},  // passes
      {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 2},  // newer version
      {'P', 'N', 'G', ' ', 0, 0, 0, 16, 0, 0, 0, 1},  // another format
      {'K', 'N'},                                     // short
  };
  // Paired with `files` by index: a newer version answers ErrorTextSet, while a foreign tag or a
  // file cut short answers BadFile. The suite is released in all four cases.
  const int16_t results[] = {0, ErrorTextSet, BadFile, BadFile};
  for (size_t i = 0; i < files.size(); ++i) {
    MakeTheModuleHoldTheBufferSuite();
    EditorFile checked = EditorFile::FromBytes(files[i]);
    editor.Block().fileHandle = checked.Handle();
    EXPECT_EQ(editor.Call(CheckFile), results[i]) << i;
    EXPECT_EQ(editor.SuitesHeld(), 0) << i;
  }
}

TEST_F(SuiteReleaseTest, AFailedCallReleasesNothingUnlessItFinishes) {
  MakeTheModuleHoldTheBufferSuite();
  // Indexed mode is what makes ValidateStart fail. The mode stays set for ValidateFinish, which
  // still succeeds and releases, so the release depends on the selector and not on an earlier
  // error.
  editor.Block().imageMode = ModeIndexed;
  EXPECT_EQ(editor.Call(ValidateStart), ErrorTextSet);  // ValidateStart refuses
  EXPECT_EQ(editor.SuitesHeld(), 1);
  EXPECT_EQ(editor.Call(ValidateFinish), 0);  // ValidateFinish
  EXPECT_EQ(editor.SuitesHeld(), 0);
}

}  // namespace
}  // namespace mirelle::editor
