// How a call hands its message to the editor (a length byte and the text in
// errorString, result ErrorTextSet), the file check's verdicts, and how a
// missing suite ends a call without an exception reaching the editor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::editor {
namespace {

// Fills the text area before a call. The byte occurs in none of the expected messages, so a place
// that still holds it was not written.
constexpr uint8_t Sentinel = 0xA5;

// The name under which FailSuite makes the editor refuse the suite that the layer finishes need to
// give a buffer back.
const std::string bufferName = "Velder Buffer Suite for Plug-ins";

using Bytes = std::vector<uint8_t>;

class MessageProtocolTest : public ::testing::Test {
 protected:
  MessageProtocolTest() : editor(LoadModule()) {}
  // The order matters: access and the suite are restored first, so that ValidateFinish can release
  // what is held. Setting pixelData to null frees nothing, so a buffer that a case forgot is still
  // counted below.
  ~MessageProtocolTest() override {
    editor.WithoutSuiteAccess(false);
    editor.FailSuite(bufferName, 0);
    editor.Block().pixelData = nullptr;
    editor.Call(ValidateFinish);
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }

  // Every byte of errorString after the length byte becomes the sentinel.
  void MarkErrorString() {
    // The length byte at index 0 is left as it is, so a case can still see whether the module
    // changes it.
    std::memset(editor.Block().errorString + 1, Sentinel, 255);
  }

  // Presets the result to 1, so that a 0 has to come from the module. The selector is written with
  // its namespace because this method hides it by name. The file object lives until the call has
  // returned, which keeps the handle usable.
  int16_t CheckFile(const Bytes& bytes) {
    EditorFile file = EditorFile::FromBytes(bytes);
    editor.Block().fileHandle = file.Handle();
    return editor.Call(mirelle::CheckFile, 1);
  }

  Editor editor;
};

TEST_F(MessageProtocolTest, AMessageIsALengthByteAndTheTextWithoutTerminator) {
  editor.Block().imageMode = ModeIndexed;
  MarkErrorString();
  EXPECT_EQ(editor.Call(ValidateStart, 55), ErrorTextSet);
  const uint8_t* out = editor.Block().errorString;
  const std::string text = "cannot convert color space";
  ASSERT_EQ(out[0], 26);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out + 1), 26), text);
  // The text fills indexes 1 to 26, so 27 is the first byte behind it; a terminating zero would
  // have replaced the sentinel there.
  EXPECT_EQ(out[27], Sentinel);
}

TEST_F(MessageProtocolTest, TheNextCallCarriesNoMessage) {
  editor.Block().imageMode = ModeIndexed;
  ASSERT_EQ(editor.Call(ValidateStart), ErrorTextSet);
  MarkErrorString();
  // ValidateContinue is the call that finds the old length 26 and must clear it. The selectors 25
  // and 41, which have no handler, must leave it at 0. The text bytes stay untouched throughout,
  // since a length of 0 is enough to say there is no message.
  const int16_t selectors[] = {ValidateContinue, 25, 41};
  for (int16_t selector : selectors) {
    editor.Call(selector, 3);
    EXPECT_EQ(editor.Block().errorString[0], 0) << selector;
    EXPECT_EQ(editor.Block().errorString[1], Sentinel) << selector;
  }
  editor.Block().imageMode = ModeRgb;
  EXPECT_EQ(editor.Call(ValidateStart, 3), 0);
  EXPECT_EQ(editor.LastMessage(), "");
}

TEST_F(MessageProtocolTest, WithoutAnErrorBufferTheResultStillSaysSo) {
  uint8_t* buffer = editor.Block().errorString;
  editor.Block().errorString = nullptr;
  editor.Block().imageMode = ModeIndexed;
  EXPECT_EQ(editor.Call(ValidateStart), ErrorTextSet);
  EXPECT_FALSE(editor.LastCallThrew());
  // Put back before the destructor makes its own call on this block.
  editor.Block().errorString = buffer;
}

struct CheckCase {
  const char* what;
  Bytes file;
  int16_t result;
  const char* message;
};

// The version compares as a signed number: FF FF FF FF counts as -1 and passes, where an unsigned
// reading would make it far newer than 1. A header length of 100 passes although the file has just
// 12 bytes, so the check does not follow it. Eleven bytes are one short. Only the newer version
// carries a text; the other refusals are told by the code alone.
TEST_F(MessageProtocolTest, CheckFileVerdicts) {
  const CheckCase cases[] = {
      {"version 1", {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 1}, 0, ""},
      {"version 0", {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 0}, 0, ""},
      {"version -1",
       {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0xFF, 0xFF, 0xFF, 0xFF},
       0,
       ""},
      {"header length 100",
       {'K', 'N', 'V', 'S', 0, 0, 0, 100, 0, 0, 0, 1},
       0,
       ""},
      {"version 2",
       {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 2},
       ErrorTextSet,
       "file is a newer version"},
      {"other magic",
       {'K', 'N', 'V', 'Z', 0, 0, 0, 16, 0, 0, 0, 1},
       BadFile,
       ""},
      {"eleven bytes", {'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0}, BadFile, ""},
      {"empty", {}, BadFile, ""},
  };
  for (const CheckCase& c : cases) {
    EXPECT_EQ(CheckFile(c.file), c.result) << c.what;
    EXPECT_EQ(editor.LastMessage(), c.message) << c.what;
  }
  EXPECT_EQ(editor.LastMessage().size(), 0u);
  CheckFile({'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 2});
  // "file is a newer version" has 23 characters.
  EXPECT_EQ(editor.Block().errorString[0], 23);
}

// A handle that can no longer be read gets the same silent answer as a file that is too short.
TEST_F(MessageProtocolTest, CheckFileOnAClosedHandleIsBadFile) {
  EditorFile file = EditorFile::FromBytes({'K', 'N', 'V', 'S'});
  file.Close();
  editor.Block().fileHandle = file.Handle();
  EXPECT_EQ(editor.Call(mirelle::CheckFile), BadFile);
  EXPECT_EQ(editor.LastMessage(), "");
}

// ---- the exception boundary ------------------------------------------------

struct MissingSuite {
  const char* what;
  // Two ways to lose the suite: noAccess takes away the means of asking, while a nonzero status
  // lets the module ask and be refused. A status of 0 means no refusal.
  bool noAccess;
  int32_t status;
};

TEST_F(MessageProtocolTest, AMissingSuiteEndsTheCallWithAResultNotACrash) {
  const MissingSuite cases[] = {
      {"no suite access", true, 0},
      {"the editor refuses with a status", false, 1234},
      {"the editor refuses with a negative status", false, -2},
  };
  for (const MissingSuite& c : cases) {
    // The round before ended with a call that used the suite. If the module still held it, it
    // would not have to ask again and the refusal would go unnoticed.
    editor.Call(ValidateFinish);  // the module holds no suite
    int32_t size = 32;
    editor.Block().pixelData = editor.AllocateBuffer(&size, size);
    editor.WithoutSuiteAccess(c.noAccess);
    editor.FailSuite(bufferName, c.status);
    for (int16_t selector : {ReadLayerFinish, WriteLayerFinish}) {
      MarkErrorString();
      // The same code is expected in all three rows, so the editor's 1234 or -2 is not passed on
      // as the result. Both selectors run on one buffer, which the first failure must therefore
      // leave in the block.
      EXPECT_EQ(editor.Call(selector, 9), SuiteUnavailable) << c.what;
      EXPECT_FALSE(editor.LastCallThrew()) << c.what;
      EXPECT_EQ(editor.LastMessage(), "") << c.what;
      EXPECT_EQ(editor.Block().errorString[1], Sentinel) << c.what;
      EXPECT_NE(editor.Block().pixelData, nullptr) << c.what;  // still ours
    }
    // Once the suite is there again the buffer goes back.
    editor.WithoutSuiteAccess(false);
    editor.FailSuite(bufferName, 0);
    EXPECT_EQ(editor.Call(WriteLayerFinish), 0) << c.what;
    EXPECT_EQ(editor.LiveBuffers(), 0) << c.what;
  }
}

TEST_F(MessageProtocolTest, AfterAMissingSuiteTheModuleWorksOn) {
  int32_t size = 8;
  editor.Block().pixelData = editor.AllocateBuffer(&size, size);
  editor.WithoutSuiteAccess(true);
  ASSERT_EQ(editor.Call(ReadLayerFinish), SuiteUnavailable);
  EXPECT_EQ(editor.Call(ValidateFinish),
            0);  // finishing without access: nothing to release
  editor.WithoutSuiteAccess(false);
  // Returns the buffer allocated at the top, which the failed call left in place. The steps after
  // it take other paths, a message and a file check, to show that the failure left no trace there.
  EXPECT_EQ(editor.Call(ReadLayerFinish), 0);
  editor.Block().imageMode = ModeIndexed;
  EXPECT_EQ(editor.Call(ValidateStart), ErrorTextSet);
  EXPECT_EQ(editor.LastMessage(), "cannot convert color space");
  EXPECT_EQ(CheckFile({'K', 'N', 'V', 'S', 0, 0, 0, 16, 0, 0, 0, 1}), 0);
}

}  // namespace
}  // namespace mirelle::editor
