// PluginMain's dispatch and message protocol, seen from the editor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::editor {
namespace {

// Every case runs on its own fixture object, so what a case writes into the editor's block is not
// there for the next one. Cases fill the block, send a selector with Call and compare both the
// result and the fields the module wrote.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() : editor(LoadModule()) {}
  // Runs after the body of each case, so every case also checks for leaks. ValidateFinish has to
  // go out before the counts are read: a suite the module still held would otherwise count against
  // a case that did nothing wrong.
  ~DispatchTest() override {
    editor.Call(ValidateFinish);  // releases whatever a case left held
    EXPECT_EQ(editor.SuitesHeld(), 0);
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }

  // A buffer of ours in pixelData, as after a layer request.
  void GivePixelBuffer() {
    // The size goes in both by address and by value, so it needs a named variable rather than a
    // literal.
    int32_t size = 64;
    editor.Block().pixelData = editor.AllocateBuffer(&size, size);
  }

  Editor editor;
};

// The shortest header the file check accepts, twelve bytes: the magic, then the header length 16
// and the version 1, both with the high byte first.
const std::vector<uint8_t> goodHeader = {'K', 'N', 'V', 'S', 0, 0,
                                         0,   16,  0,   0,   0, 1};

struct SelectorCase {
  int16_t selector;
  int16_t expected;  // kPreset: the result as the editor set it
};

// Put in the result before a call and expected in no handled row. Reading 4321 afterwards shows
// that the module left the result alone, reading 0 that it wrote one.
constexpr int16_t kPreset = 4321;

TEST_F(DispatchTest, SelectorTable) {
  // Selectors whose handlers need no sequence around them; the open and save
  // sequences have their own tests.
  const SelectorCase cases[] = {
      {ReadPrepare, 0},      {ReadContinue, 0},     {ReadFinish, 0},
      {ValidatePrepare, 0},  {ValidateStart, 0},    {ValidateContinue, 0},
      {ValidateFinish, 0},   {EstimatePrepare, 0},  {EstimateStart, 0},
      {EstimateContinue, 0}, {EstimateFinish, 0},   {WritePrepare, 0},
      {WriteContinue, 0},    {WriteFinish, 0},      {CheckFile, 0},
      {ReadLayerFinish, 0},  {WriteLayerFinish, 0}, {18, kPreset},
      {19, kPreset},         {20, kPreset},         {25, kPreset},
      {33, kPreset},         {34, kPreset},         {41, kPreset},
      {42, kPreset},         {1000, kPreset},       {32767, kPreset},
      {-1, kPreset},         {-3, kPreset},         {-32768, kPreset},
  };
  // Lives outside the loop because its handle must stay valid for each call that reads the block.
  EditorFile file = EditorFile::FromBytes(goodHeader);
  for (const SelectorCase& c : cases) {
    // The inputs are set again for each row, so no selector depends on what the one before wrote.
    // RGB is a mode ValidateStart accepts, and the null pixelData gives the two layer finishes
    // nothing to return.
    editor.Block().fileHandle = file.Handle();
    editor.Block().imageMode = ModeRgb;
    editor.Block().pixelData = nullptr;
    EXPECT_EQ(editor.Call(c.selector, kPreset), c.expected) << c.selector;
    EXPECT_EQ(editor.LastMessage(), "") << c.selector;
    EXPECT_FALSE(editor.LastCallThrew()) << c.selector;
  }
}

// The refused mode first puts a real message in the buffer. The Q then replaces its first
// character, so the last check can tell clearing the message from rewriting its text.
TEST_F(DispatchTest, SelectorZeroAnswersZeroEvenAfterAMessage) {
  editor.Block().imageMode = ModeIndexed;
  ASSERT_EQ(editor.Call(ValidateStart), ErrorTextSet);
  editor.Block().errorString[1] = 'Q';
  EXPECT_EQ(editor.Call(SelectorAbout, 77), 0);
  EXPECT_EQ(editor.LastMessage(), "");
  EXPECT_EQ(editor.Block().errorString[1], 'Q');  // untouched
}

TEST_F(DispatchTest, BothLayerFinishSelectorsReturnThePixelBuffer) {
  // The buffer is given inside the loop because the first selector already returns it; the second
  // needs one of its own.
  for (int16_t selector : {ReadLayerFinish, WriteLayerFinish}) {
    GivePixelBuffer();
    ASSERT_EQ(editor.LiveBuffers(), 1);
    EXPECT_EQ(editor.Call(selector, kPreset), 0) << selector;
    // The pointer has to be cleared along with the disposal, or a second finish would hand the
    // same buffer back again.
    EXPECT_EQ(editor.Block().pixelData, nullptr) << selector;
    EXPECT_EQ(editor.LiveBuffers(), 0) << selector;
    EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0) << selector;
    EXPECT_EQ(editor.SeenFaults().nullDisposals, 0) << selector;
  }
}

TEST_F(DispatchTest, LayerFinishWithoutABufferAsksNothing) {
  editor.Block().pixelData = nullptr;
  EXPECT_EQ(editor.Call(ReadLayerFinish), 0);
  EXPECT_EQ(editor.SuitesHeld(), 0);  // the buffer suite was not needed
  EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
}

// The block as raw little-endian bytes at the offsets the editor uses: the
// module (the real DLL under Wine) and the editor agree byte for byte.
TEST_F(DispatchTest, CallBlockFieldsSitAtTheirByteOffsets) {
#if UINTPTR_MAX != 0xFFFFFFFFu
  // Pointers in the block are four bytes wide in a 32-bit build and eight in a 64-bit one, which
  // moves the fields behind them.
  GTEST_SKIP() << "the offsets are those of 32-bit builds";
#else
  // A byte view of the same block the typed accessors use, so what is written here is what the
  // module reads in the next call.
  uint8_t* raw = reinterpret_cast<uint8_t*>(&editor.Block());
  // Writes the lowest byte first, whatever the byte order of the machine: 999, which is 0x3E7,
  // becomes E7 03 00 00.
  auto put32 = [raw](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) raw[at + i] = uint8_t(v >> (8 * i));
  };
  // Each byte is widened to unsigned before the shift, so a high byte of 0x80 or more does not run
  // into a sign bit.
  auto get32 = [raw](size_t at) {
    return uint32_t(raw[at]) | uint32_t(raw[at + 1]) << 8 |
           uint32_t(raw[at + 2]) << 16 | uint32_t(raw[at + 3]) << 24;
  };
  // EstimateStart: layerIndex 1188, imageHeight 1112, imageWidth 1116 in;
  // minDataBytes 16, maxDataBytes 20 and pixelData 832 out.
  put32(1188, 2);
  // 2 layers of 100 by 50 pixels at four bytes each make the 40000 expected below. The outputs
  // start at other values, so a field left unwritten shows.
  put32(1112, 50);
  put32(1116, 100);
  put32(832, 0x12345678);
  put32(16, 0);
  put32(20, 0);
  ASSERT_EQ(editor.Call(EstimateStart), 0);
  EXPECT_EQ(get32(16), 40000u);
  EXPECT_EQ(get32(20), 40000u);
  EXPECT_EQ(get32(832), 0u);
  // A Prepare selector: memoryReserve at 12.
  put32(12, 999);
  ASSERT_EQ(editor.Call(EstimatePrepare), 0);
  EXPECT_EQ(get32(12), 0u);
  // ValidateStart: imageMode, an i16 at 44; the message goes to the buffer
  // whose address is at 1024.
  raw[44] = 2;
  raw[45] = 0;
  ASSERT_EQ(editor.Call(ValidateStart), ErrorTextSet);
  const auto* message =
      reinterpret_cast<const uint8_t*>(uintptr_t(get32(1024)));
  // 26 is the length of "cannot convert color space", held in the first byte of the message.
  EXPECT_EQ(message[0], 26);
  // suiteAccess at 1032: cleared there, the module has no suites to use.
  GivePixelBuffer();
  // Kept so that access can be put back. The failed call must leave the buffer in place, and the
  // second one returns it, as the fixture's final count requires.
  const uint32_t access = get32(1032);
  put32(1032, 0);
  EXPECT_EQ(editor.Call(ReadLayerFinish), SuiteUnavailable);
  put32(1032, access);
  EXPECT_EQ(editor.Call(ReadLayerFinish), 0);
#endif
}

TEST_F(DispatchTest, ModuleLoads) { ASSERT_NE(LoadModule(), nullptr); }

TEST_F(DispatchTest, SelectorZeroAnswersZero) {
  EXPECT_EQ(editor.Call(SelectorAbout, 77), 0);
}

TEST_F(DispatchTest, SelectorsWithoutHandlerLeaveTheResult) {
  // A different preset from the table's 4321, so it is the editor's own value that survives and
  // not some fixed number.
  for (int16_t selector : {18, 25, 34, 41, 100, -3}) {
    EXPECT_EQ(editor.Call(selector, 1234), 1234) << selector;
    EXPECT_EQ(editor.LastMessage(), "") << selector;
  }
}

TEST_F(DispatchTest, PrepareSelectorsClearTheReserve) {
  for (int16_t selector :
       {ReadPrepare, ValidatePrepare, EstimatePrepare, WritePrepare}) {
    // Any nonzero reserve would do; it makes the clearing visible, as the 5 passed in does for the
    // result.
    editor.Block().memoryReserve = 999;
    EXPECT_EQ(editor.Call(selector, 5), 0);
    EXPECT_EQ(editor.Block().memoryReserve, 0u);
  }
}

struct ModeCase {
  int16_t mode;
  bool accepted;
};

// The bare numbers 18 and -1 are accepted, so a mode the module does not know is let through.
// Refusal is for the particular modes marked false here.
TEST_F(DispatchTest, ValidateRefusesModesItCannotConvert) {
  const ModeCase cases[] = {{ModeBitmap, false},
                            {ModeGray, true},
                            {ModeIndexed, false},
                            {ModeRgb, true},
                            {ModeCmyk, true},
                            {ModeHsl, true},
                            {ModeHsb, true},
                            {ModeMultichannel, false},
                            {ModeDuotone, false},
                            {ModeLab, true},
                            {ModeGray16, false},
                            {ModeCmyk64, false},
                            {ModeGray32, false},
                            {18, true},
                            {-1, true}};
  for (const ModeCase& c : cases) {
    editor.Block().imageMode = c.mode;
    const int16_t result = editor.Call(ValidateStart);
    if (c.accepted) {
      EXPECT_EQ(result, 0) << c.mode;
    } else {
      EXPECT_EQ(result, ErrorTextSet) << c.mode;
      EXPECT_EQ(editor.LastMessage(), "cannot convert color space");
    }
  }
}

TEST_F(DispatchTest, EstimateIsLayersTimesAreaTimesFour) {
  editor.Block().layerIndex = 2;
  editor.Block().imageWidth = 100;
  editor.Block().imageHeight = 50;
  // Any non-null address serves here; the estimate is expected to replace it with null.
  editor.Block().pixelData = &editor;
  EXPECT_EQ(editor.Call(EstimateStart), 0);
  EXPECT_EQ(editor.Block().minDataBytes, 40000);
  EXPECT_EQ(editor.Block().maxDataBytes, 40000);
  EXPECT_EQ(editor.Block().pixelData, nullptr);
}

struct EstimateCase {
  int32_t layers;
  int32_t width;
  int32_t height;
  int32_t bytes;
};

// The limit lies between two rows: 536870911 pixels times 4 is 2147483644, three below INT32_MAX,
// while one pixel more gives 2147483648 and saturates. Two layers of 16384 by 16384 reach that
// same 2147483648. The last row shows that a negative factor wins over saturation: its product is
// huge in size, yet the answer is 0.
TEST_F(DispatchTest, EstimateCases) {
  const EstimateCase cases[] = {
      {0, 100, 100, 0},
      {1, 0, 100, 0},
      {1, 1, 1, 4},
      {3, 1600, 1200, 23040000},
      // The largest area that fits, and one pixel more.
      {1, 1, 536870911, 2147483644},
      {1, 1, 536870912, INT32_MAX},
      {2, 16384, 16384, INT32_MAX},
      // Products beyond even 64 bits still saturate.
      {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX, INT32_MAX, 2, INT32_MAX},
      // A negative count or side is no size at all.
      {-1, 100, 100, 0},
      {2, -100, 50, 0},
      {INT32_MIN, INT32_MAX, INT32_MAX, 0},
  };
  for (const EstimateCase& c : cases) {
    editor.Block().layerIndex = c.layers;
    editor.Block().imageWidth = c.width;
    editor.Block().imageHeight = c.height;
    // No row expects -7, so a field the module failed to write cannot pass for a result.
    editor.Block().minDataBytes = -7;
    editor.Block().maxDataBytes = -7;
    EXPECT_EQ(editor.Call(EstimateStart, kPreset), 0);
    EXPECT_EQ(editor.Block().minDataBytes, c.bytes)
        << c.layers << " x " << c.width << " x " << c.height;
    EXPECT_EQ(editor.Block().maxDataBytes, c.bytes);
  }
}

// The true size is 36000000000 bytes. Cut to 32 bits it would be 1640261632, a positive and
// believable number, which is why the exact INT32_MAX is checked and not just the sign.
TEST_F(DispatchTest, EstimateSaturatesInsteadOfWrapping) {
  editor.Block().layerIndex = 10;
  editor.Block().imageWidth = 30000;
  editor.Block().imageHeight = 30000;
  EXPECT_EQ(editor.Call(EstimateStart), 0);
  EXPECT_EQ(editor.Block().minDataBytes, INT32_MAX);
}

}  // namespace
}  // namespace mirelle::editor
