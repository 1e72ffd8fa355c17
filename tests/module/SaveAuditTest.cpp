// The save sequence after a WriteStart that could not position the file:
// nothing of an earlier, unfinished sequence is written, and layer requests
// answer as they would with a document.
#include <gtest/gtest.h>

#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "tests/module/SaveImages.h"

namespace mirelle::editor {
namespace {

using testing::RgbaImage;
using testing::RgbaLayer;

class SaveAuditTest : public ::testing::Test {
 protected:
  SaveAuditTest() : editor(LoadModule()) {}
  ~SaveAuditTest() override {
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SuitesHeld(), 0);
  }

  void SetImage(EditorHandle file, int32_t width, int32_t height) {
    HostCallBlock& block = editor.Block();
    block.fileHandle = file;
    block.imageMode = ModeRgb;
    block.depth = 8;
    block.planes = 4;
    block.transparencyPlane = 3;
    block.imageWidth = width;
    block.imageHeight = height;
    block.documentInfo = nullptr;
    block.pixelData = nullptr;
  }

  Editor editor;
};

TEST_F(SaveAuditTest, AFailedWriteStartLeavesNoEarlierDocumentToWrite) {
  // A save that got as far as WriteStart and was never finished.
  EditorFile earlier = EditorFile::FromBytes({});
  SetImage(earlier.Handle(), 4, 4);
  ASSERT_EQ(editor.Call(WritePrepare), 0);
  ASSERT_EQ(editor.Call(WriteStart), 0);

  SaveOutcome outcome = SaveImageTo(editor, EditorFile::Invalid(),
                                    RgbaImage(4, 4, {RgbaLayer(4, 4, 1)}));
  EXPECT_EQ(outcome.failedSelector, WriteStart);
  EXPECT_EQ(outcome.result, ErrorTextSet);
  EXPECT_EQ(outcome.message, "cannot set file pos");
  ASSERT_FALSE(outcome.calls.empty());
  EXPECT_EQ(outcome.calls.back().selector, WriteFinish);
  EXPECT_EQ(outcome.calls.back().result, 0);
  EXPECT_EQ(outcome.calls.back().message, "");
}

TEST_F(SaveAuditTest, LayerRequestsAfterAFailedWriteStart) {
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
    ASSERT_EQ(editor.Call(WriteStart), ErrorTextSet);
    HostCallBlock& block = editor.Block();
    block.layerIndex = 0;
    block.skipLayer = c.skipLayer;
    EXPECT_EQ(editor.Call(WriteLayerStart), 0);
    EXPECT_EQ(editor.Call(WriteLayerContinue), c.continueResult)
        << "skipLayer " << int(c.skipLayer);
    EXPECT_EQ(editor.LastMessage(), "");
    EXPECT_EQ(editor.Call(WriteLayerFinish), 0);
    EXPECT_EQ(editor.Call(WriteFinish), 0);
    block.skipLayer = 0;
  }
}

}  // namespace
}  // namespace mirelle::editor
