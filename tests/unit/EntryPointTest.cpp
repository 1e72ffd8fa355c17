// What PluginMain keeps between calls and how it ends a call that throws:
// seen in the module's own state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "entry/ModuleState.h"
#include "entry/PluginMain.h"
#include "entry/ResultCodes.h"
#include "host/SuiteHolder.h"
#include "tests/unit/AllocationFailure.h"

namespace mirelle {
namespace {

const std::string bufferName = "Velder Buffer Suite for Plug-ins";

std::vector<uint8_t> NewerVersionFile() {
  return {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 2};
}

class EntryPointTest : public ::testing::Test {
 protected:
  EntryPointTest() : editor(&PluginMain) {}
  ~EntryPointTest() override {
    editor.WithoutSuiteAccess(false);
    editor.Call(8);  // releases whatever is held
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }

  // The next message must grow the (emptied) error text, so that recording
  // it allocates.
  static void ForgetErrorTextStorage() {
    std::string().swap(State().errorText);
  }

  editor::Editor editor;
};

TEST_F(EntryPointTest, SelectorZeroRemembersNothing) {
  editor.Call(25);
  ASSERT_EQ(State().callBlock, &editor.Block());
  SuiteAccessTable* access = State().suiteAccess;
  ASSERT_NE(access, nullptr);

  editor::Editor other(&PluginMain);
  other.WithoutSuiteAccess(true);
  EXPECT_EQ(other.Call(0, 9), 0);
  EXPECT_EQ(State().callBlock, &editor.Block());
  EXPECT_EQ(State().suiteAccess, access);

  other.Call(25);  // any other selector remembers the block and its access
  EXPECT_EQ(State().callBlock, &other.Block());
  EXPECT_EQ(State().suiteAccess, nullptr);
  editor.Call(25);
}

TEST_F(EntryPointTest, EveryCallStartsWithoutAMessage) {
  for (int16_t selector : {0, 3, 25, -3}) {
    State().errorText = "left from before";
    editor.Call(selector);
    EXPECT_EQ(State().errorText, "") << selector;
    EXPECT_EQ(editor.LastMessage(), "") << selector;
  }
}

TEST_F(EntryPointTest, TheFirstMessageOfACallWins) {
  editor.Call(25);
  RecordError("first");
  RecordError("second");
  EXPECT_EQ(State().errorText, "first");
  State().errorText.clear();
}

TEST_F(EntryPointTest, AnExhaustedHeapEndsTheCallWithOutOfMemory) {
  editor.Block().imageMode = 2;  // refused: a message is recorded
  ForgetErrorTextStorage();
  int16_t result = 0;
  {
    testing::FailNextAllocation failing;
    result = editor.Call(6);
    EXPECT_TRUE(failing.Failed());
  }
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(result, OutOfMemory);
  EXPECT_EQ(editor.LastMessage(), "");
}

TEST_F(EntryPointTest, AFinishingCallThatThrowsStillReleasesTheSuites) {
  editor.Call(25);
  Buffers();  // held from an earlier request
  ASSERT_EQ(editor.SuitesHeld(), 1);
  editor::EditorFile file = editor::EditorFile::FromBytes(NewerVersionFile());
  editor.Block().fileHandle = file.Handle();
  ForgetErrorTextStorage();
  editor.ClearReleaseLog();
  int16_t result = 0;
  {
    testing::FailNextAllocation failing;
    result = editor.Call(17);  // "file is a newer version" cannot be kept
    EXPECT_TRUE(failing.Failed());
  }
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(result, OutOfMemory);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{bufferName});
  EXPECT_FALSE(SuiteHeld(SuiteBuffer));
}

TEST_F(EntryPointTest, AMissingSuiteEndsTheCallWithSuiteUnavailable) {
  int32_t size = 16;
  editor.Block().pixelData = editor.AllocateBuffer(&size, size);
  editor.FailSuite(bufferName, 4321);
  EXPECT_EQ(editor.Call(37), SuiteUnavailable);
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(SuiteUnavailable, -30900);
  EXPECT_EQ(State().suites[SuiteBuffer].status, 4321);
  editor.FailSuite(bufferName, 0);
  EXPECT_EQ(editor.Call(37), NoError);  // the buffer is returned now
  EXPECT_EQ(editor.Block().pixelData, nullptr);
}

}  // namespace
}  // namespace mirelle
