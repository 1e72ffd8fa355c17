// What PluginMain keeps between calls and how it ends a call that throws:
// seen in the loaded module's own state, the one PluginMain keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "entry/ModuleState.h"
#include "entry/PluginMain.h"
#include "host/Host.h"
#include "host/Protocol.h"
#include "tests/unit/AllocationFailure.h"

namespace mirelle {
namespace {

// A selector without a handler (18 to 34 have none).
constexpr int16_t NoHandler = 25;

const std::string bufferName = "Velder Buffer Suite for Plug-ins";

std::vector<uint8_t> NewerVersionFile() {
  return {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 2};
}

class EntryPointTest : public ::testing::Test {
 protected:
  EntryPointTest() : editor(&PluginMain) {}
  ~EntryPointTest() override {
    editor.WithoutSuiteAccess(false);
    editor.Call(ValidateFinish);  // releases whatever is held
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }

  // The next message must grow the (emptied) error text, so that recording
  // it allocates.
  static void ForgetErrorTextStorage() {
    std::string().swap(LoadedModule().host.messages.text);
  }

  editor::Editor editor;
};

TEST_F(EntryPointTest, SelectorZeroRemembersNothing) {
  editor.Call(NoHandler);
  ASSERT_EQ(LoadedModule().callBlock, &editor.Block());
  SuiteAccessTable* access = LoadedModule().host.suites.access;
  ASSERT_NE(access, nullptr);

  editor::Editor other(&PluginMain);
  other.WithoutSuiteAccess(true);
  EXPECT_EQ(other.Call(SelectorAbout, 9), 0);
  EXPECT_EQ(LoadedModule().callBlock, &editor.Block());
  EXPECT_EQ(LoadedModule().host.suites.access, access);

  other.Call(
      NoHandler);  // any other selector remembers the block and its access
  EXPECT_EQ(LoadedModule().callBlock, &other.Block());
  EXPECT_EQ(LoadedModule().host.suites.access, nullptr);
  editor.Call(NoHandler);
}

TEST_F(EntryPointTest, EveryCallStartsWithoutAMessage) {
  const int16_t selectors[] = {SelectorAbout, ReadContinue, NoHandler, -3};
  for (int16_t selector : selectors) {
    LoadedModule().host.messages.text = "left from before";
    editor.Call(selector);
    EXPECT_EQ(LoadedModule().host.messages.text, "") << selector;
    EXPECT_EQ(editor.LastMessage(), "") << selector;
  }
}

TEST_F(EntryPointTest, TheFirstMessageOfACallWins) {
  editor.Call(NoHandler);
  LoadedModule().host.messages.Record("first");
  LoadedModule().host.messages.Record("second");
  EXPECT_EQ(LoadedModule().host.messages.text, "first");
  LoadedModule().host.messages.text.clear();
}

TEST_F(EntryPointTest, AnExhaustedHeapEndsTheCallWithOutOfMemory) {
  editor.Block().imageMode = ModeIndexed;  // refused: a message is recorded
  ForgetErrorTextStorage();
  int16_t result = 0;
  {
    testing::FailNextAllocation failing;
    result = editor.Call(ValidateStart);
    EXPECT_TRUE(failing.Failed());
  }
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(result, OutOfMemory);
  EXPECT_EQ(editor.LastMessage(), "");
}

TEST_F(EntryPointTest, AFinishingCallThatThrowsStillReleasesTheSuites) {
  editor.Call(NoHandler);
  LoadedModule().host.suites.Buffers();  // held from an earlier request
  ASSERT_EQ(editor.SuitesHeld(), 1);
  editor::EditorFile file = editor::EditorFile::FromBytes(NewerVersionFile());
  editor.Block().fileHandle = file.Handle();
  ForgetErrorTextStorage();
  editor.ClearReleaseLog();
  int16_t result = 0;
  {
    testing::FailNextAllocation failing;
    result =
        editor.Call(CheckFile);  // "file is a newer version" cannot be kept
    EXPECT_TRUE(failing.Failed());
  }
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(result, OutOfMemory);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{bufferName});
  EXPECT_FALSE(LoadedModule().host.suites.Held(SuiteBuffer));
}

TEST_F(EntryPointTest, AMissingSuiteEndsTheCallWithSuiteUnavailable) {
  int32_t size = 16;
  editor.Block().pixelData = editor.AllocateBuffer(&size, size);
  editor.FailSuite(bufferName, 4321);
  EXPECT_EQ(editor.Call(ReadLayerFinish), SuiteUnavailable);
  EXPECT_FALSE(editor.LastCallThrew());
  EXPECT_EQ(SuiteUnavailable, -30900);
  EXPECT_EQ(LoadedModule().host.suites.holders[SuiteBuffer].status, 4321);
  editor.FailSuite(bufferName, 0);
  EXPECT_EQ(editor.Call(ReadLayerFinish),
            NoError);  // the buffer is returned now
  EXPECT_EQ(editor.Block().pixelData, nullptr);
}

}  // namespace
}  // namespace mirelle
