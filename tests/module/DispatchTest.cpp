// PluginMain's dispatch and message protocol, seen from the editor.
#include <gtest/gtest.h>

#include "editor/Editor.h"
#include "editor/EditorFile.h"

namespace mirelle::editor {
namespace {

class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : editor(LoadModule()) {}
  Editor editor;
};

TEST_F(DispatchTest, ModuleLoads) { ASSERT_NE(LoadModule(), nullptr); }

TEST_F(DispatchTest, SelectorZeroAnswersZero) {
  EXPECT_EQ(editor.Call(0, 77), 0);
}

TEST_F(DispatchTest, SelectorsWithoutHandlerLeaveTheResult) {
  for (int16_t selector : {18, 25, 34, 41, 100, -3}) {
    EXPECT_EQ(editor.Call(selector, 1234), 1234) << selector;
    EXPECT_EQ(editor.LastMessage(), "") << selector;
  }
}

TEST_F(DispatchTest, PrepareSelectorsClearTheReserve) {
  for (int16_t selector : {1, 5, 9, 13}) {
    editor.Block().memoryReserve = 999;
    EXPECT_EQ(editor.Call(selector, 5), 0);
    EXPECT_EQ(editor.Block().memoryReserve, 0u);
  }
}

struct ModeCase {
  int16_t mode;
  bool accepted;
};

TEST_F(DispatchTest, ValidateRefusesModesItCannotConvert) {
  const ModeCase cases[] = {{0, false},  {1, true},   {2, false}, {3, true},
                            {4, true},   {5, true},   {6, true},  {7, false},
                            {8, false},  {9, true},   {10, false}, {13, false},
                            {17, false}, {18, true},  {-1, true}};
  for (const ModeCase& c : cases) {
    editor.Block().imageMode = c.mode;
    const int16_t result = editor.Call(6);
    if (c.accepted) {
      EXPECT_EQ(result, 0) << c.mode;
    } else {
      EXPECT_EQ(result, -30904) << c.mode;
      EXPECT_EQ(editor.LastMessage(), "cannot convert color space");
    }
  }
}

TEST_F(DispatchTest, EstimateIsLayersTimesAreaTimesFour) {
  editor.Block().layerIndex = 2;
  editor.Block().imageWidth = 100;
  editor.Block().imageHeight = 50;
  editor.Block().pixelData = &editor;
  EXPECT_EQ(editor.Call(10), 0);
  EXPECT_EQ(editor.Block().minDataBytes, 40000);
  EXPECT_EQ(editor.Block().maxDataBytes, 40000);
  EXPECT_EQ(editor.Block().pixelData, nullptr);
}

TEST_F(DispatchTest, EstimateSaturatesInsteadOfWrapping) {
  editor.Block().layerIndex = 10;
  editor.Block().imageWidth = 30000;
  editor.Block().imageHeight = 30000;
  EXPECT_EQ(editor.Call(10), 0);
  EXPECT_EQ(editor.Block().minDataBytes, INT32_MAX);
}

}  // namespace
}  // namespace mirelle::editor
