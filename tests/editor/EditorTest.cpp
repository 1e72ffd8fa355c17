// Our editor itself: the counts and injected faults that the other tests
// rely on, used through its suite tables as the module uses them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/ImageBytes.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "host/SuiteTables.h"

namespace mirelle::editor {
namespace {

// Suites are looked up by this exact text together with a version: the tests below acquire the
// buffer suite as version 1 and the handle suite as version 2.
const char* const bufferName = "Velder Buffer Suite for Plug-ins";
const char* const handleName = "Velder Handle Suite for Plug-ins";

// A module entry that leaves the block and the result alone, for the tests that drive the editor's
// suites and never go through Call().
void IgnoreCall(int16_t, HostCallBlock*, intptr_t*, int16_t*) {}

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() : editor(&IgnoreCall) {}

  // Each call acquires the suite again and nothing here releases it, so holds pile up on the
  // fixture's editor. The tests that expect SuitesHeld() to be 0 therefore work on the suite
  // access table directly and must not call this or Allocate().
  const BufferSuite& Buffers() {
    const void* table = nullptr;
    EXPECT_EQ(editor.Block().suiteAccess->acquireSuite(bufferName, 1, &table),
              0);
    return *static_cast<const BufferSuite*>(table);
  }

  // `asked` goes in as the wanted size and comes back as the size granted, which can be smaller
  // than `size` even when the block is not null.
  void* Allocate(int32_t size, int32_t* granted = nullptr) {
    int32_t asked = size;
    void* block = Buffers().allocateBuffer(&asked, size);
    if (granted) *granted = asked;
    return block;
  }

  Editor editor;
};

TEST_F(EditorTest, CountsLiveBuffersAndBytes) {
  void* a = Allocate(10);
  // A request for 0 bytes still gets a block of its own: it counts as live, adds no bytes and has
  // to be disposed of like the others.
  void* b = Allocate(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(editor.LiveBuffers(), 2);
  EXPECT_EQ(editor.LiveBufferBytes(), 10);
  EXPECT_EQ(editor.BuffersGranted(), 2);
  EXPECT_EQ(editor.BufferRequests(), 2);
  // Disposal takes the address of the caller's pointer and nulls it. Only the live counts fall (2
  // blocks to 1, 10 bytes to 0); BuffersGranted() is a running total and stays at 2.
  Buffers().disposeBuffer(&a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(editor.LiveBuffers(), 1);
  EXPECT_EQ(editor.LiveBufferBytes(), 0);
  Buffers().disposeBuffer(&b);
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_EQ(editor.BuffersGranted(), 2);
}

struct RefusalCase {
  const char* what;
  void (Editor::*arm)(int64_t);
  // Counted from 1, starting with the first request after arming.
  int64_t k;
  std::string granted;  // one letter per request: g granted, r refused
};

TEST_F(EditorTest, RefusesTheRequestsItIsToldTo) {
  const RefusalCase cases[] = {
      {"the next", &Editor::RefuseBufferRequest, 1, "rggg"},
      {"the third", &Editor::RefuseBufferRequest, 3, "ggrg"},
      {"from the second on", &Editor::RefuseBuffersFrom, 2, "grrr"},
  };
  for (const RefusalCase& c : cases) {
    // A new editor for each case, since an armed refusal and the request count would carry over
    // into the next one.
    Editor fresh(&IgnoreCall);
    (fresh.*c.arm)(c.k);
    std::string seen;
    for (int i = 0; i < 4; ++i) {
      int32_t size = 8;
      void* block = fresh.AllocateBuffer(&size, size);
      seen += block ? 'g' : 'r';
      if (block) fresh.DisposeBuffer(&block);
    }
    EXPECT_EQ(seen, c.granted) << c.what;
    EXPECT_EQ(fresh.LiveBuffers(), 0) << c.what;
  }
}

TEST_F(EditorTest, ShrinksTheGrantItIsToldTo) {
  // Only the second request is cut, by one byte. The live bytes add up what was granted, not what
  // was asked: 50 + 49 + 50 = 149.
  editor.ShrinkBufferRequest(2);
  int32_t first = 0, second = 0, third = 0;
  void* a = Allocate(50, &first);
  void* b = Allocate(50, &second);
  void* c = Allocate(50, &third);
  EXPECT_EQ(first, 50);
  EXPECT_EQ(second, 49);
  EXPECT_EQ(third, 50);
  EXPECT_EQ(editor.LiveBufferBytes(), 149);
  // `block` is a copy, so disposal nulls the copy; a, b and c keep their old addresses and must
  // not be used after this.
  for (void* block : {a, b, c}) Buffers().disposeBuffer(&block);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(EditorTest, RefusesRequestsAboveTheLimit) {
  // The limit itself is still granted: 101 is refused, 100 is not.
  editor.SetBufferLimit(100);
  EXPECT_EQ(Allocate(101), nullptr);
  void* block = Allocate(100);
  EXPECT_NE(block, nullptr);
  Buffers().disposeBuffer(&block);
}

TEST_F(EditorTest, NotesDisposalsOfBlocksItNeverGave) {
  int local = 0;
  void* foreign = &local;
  void* none = nullptr;
  Buffers().disposeBuffer(&foreign);
  // A pointer that holds null and a null address for the pointer both count as null disposals,
  // hence 2; neither counts as foreign.
  Buffers().disposeBuffer(&none);
  Buffers().disposeBuffer(nullptr);
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 1);
  EXPECT_EQ(editor.SeenFaults().nullDisposals, 2);
}

TEST_F(EditorTest, FailsAndRestoresASuite) {
  SuiteAccessTable* access = editor.Block().suiteAccess;
  const void* table = nullptr;
  // The given code is what acquireSuite answers until a code of 0 lifts the failure. A failed
  // acquire holds nothing, so it needs no release and the log ends with one name only.
  editor.FailSuite(handleName, 17);
  EXPECT_EQ(access->acquireSuite(handleName, 2, &table), 17);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  editor.FailSuite(handleName, 0);
  EXPECT_EQ(access->acquireSuite(handleName, 2, &table), 0);
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(editor.HeldSuites().at(handleName), 1);
  access->releaseSuite(handleName, 2);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  EXPECT_EQ(editor.ReleaseLog(), std::vector<std::string>{handleName});
}

TEST_F(EditorTest, KnowsSuitesOnlyByNameAndVersion) {
  SuiteAccessTable* access = editor.Block().suiteAccess;
  const void* table = nullptr;
  EXPECT_NE(access->acquireSuite(handleName, 1, &table), 0);
  EXPECT_NE(access->acquireSuite("No Such Suite", 1, &table), 0);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  access->releaseSuite(bufferName, 1);  // never acquired
  EXPECT_EQ(editor.SeenFaults().releasesUnheld, 1);
}

TEST_F(EditorTest, CanGiveNoSuiteAccess) {
  // Fetched before access is withdrawn, to show that the very same table comes back afterwards.
  SuiteAccessTable* access = editor.Block().suiteAccess;
  editor.WithoutSuiteAccess(true);
  EXPECT_EQ(editor.Block().suiteAccess, nullptr);
  editor.WithoutSuiteAccess(false);
  EXPECT_EQ(editor.Block().suiteAccess, access);
}

TEST_F(EditorTest, HandlesAreCountedAndLockable) {
  const void* table = nullptr;
  ASSERT_EQ(editor.Block().suiteAccess->acquireSuite(handleName, 2, &table), 0);
  const auto& handles = *static_cast<const HandleSuite*>(table);
  EditorHandle h = handles.newHandle(6);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(editor.LiveHandles(), 1);
  void* memory = nullptr;
  handles.setHandleLock(h, 1, &memory, nullptr);
  ASSERT_NE(memory, nullptr);
  // Offset 5 is the last of the 6 bytes; finding the value through HandleBytes() shows that the
  // lock gave out the handle's own memory and not a copy.
  static_cast<uint8_t*>(memory)[5] = 0xAB;
  handles.setHandleLock(h, 0, &memory, nullptr);
  ASSERT_NE(editor.HandleBytes(h), nullptr);
  EXPECT_EQ(editor.HandleBytes(h)->size(), 6u);
  EXPECT_EQ(editor.HandleBytes(h)->at(5), 0xAB);

  editor.RefuseHandleLock(true);
  // Any non-null value would do: it shows that a refused lock writes null instead of leaving the
  // caller's pointer as it was.
  memory = &memory;
  handles.setHandleLock(h, 1, &memory, nullptr);
  EXPECT_EQ(memory, nullptr);
  editor.RefuseHandles(true);
  EXPECT_EQ(handles.newHandle(4), nullptr);
  // Refusing locks and new handles does not affect the disposal of a handle that already exists.
  editor.DisposeHandle(h);
  EXPECT_EQ(editor.LiveHandles(), 0);
  editor.Block().suiteAccess->releaseSuite(handleName, 2);
}

void AnswerWithMessage(int16_t selector, HostCallBlock* block, intptr_t*,
                       int16_t* result) {
  // The message is a length byte followed by that many characters, with no terminator.
  block->errorString[0] = 5;
  std::memcpy(block->errorString + 1, "hello", 5);
  *result = int16_t(*result + selector);
}

void Throw(int16_t, HostCallBlock*, intptr_t*, int16_t*) {
  throw std::runtime_error("escapes");
}

TEST(EditorCall, PresetsTheResultAndReadsTheMessage) {
  Editor editor(&AnswerWithMessage);
  // The module adds the selector to the result it finds, so 103 proves both that 100 was set
  // before the call and that the selector, 3, arrived.
  EXPECT_EQ(editor.Call(ReadContinue, 100), 103);
  EXPECT_EQ(editor.LastMessage(), "hello");
  EXPECT_FALSE(editor.LastCallThrew());
}

TEST(EditorCall, NotesAnExceptionThatEscapesTheModule) {
  Editor editor(&Throw);
  // Throw() never writes the result, so the preset 7 comes back unchanged.
  EXPECT_EQ(editor.Call(ReadContinue, 7), 7);
  EXPECT_TRUE(editor.LastCallThrew());
  EXPECT_EQ(editor.LastMessage(), "");
}

// The bytes of an image this process holds: checked, never wrapped (size_t
// has 32 bits in the Windows build; no object exceeds PTRDIFF_MAX bytes).
TEST(ImageBytes, FitSizeTOrAreRefused) {
  const bool wide = sizeof(size_t) == 8;
  struct Case {
    const char* what;
    int64_t width, height;
    size_t pixelBytes;
    bool fits;
    uint64_t bytes;
  };
  // (2^31 - 1)^2 x 4 is 2^64 - 2^34 + 4: it fits an unsigned 64-bit count but no object can be
  // that large. With 16 bytes a pixel the product would wrap, so a check made after multiplying
  // would come too late.
  const Case cases[] = {
      {"small", 3, 2, 4, true, 24},
      {"negative sides count as 0", -5, 7, 4, true, 0},
      {"16384 x 16384 x 4: 2^30", 16384, 16384, 4, true, uint64_t(1) << 30},
      {"65536 x 65536 x 4: 2^34", 65536, 65536, 4, wide, uint64_t(1) << 34},
      {"2^31 - 1 a side x 4: past 2^63", INT32_MAX, INT32_MAX, 4, false, 0},
      {"2^31 - 1 a side x 16: past 2^64", INT32_MAX, INT32_MAX, 16, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<size_t> bytes =
        ImageBytes(c.width, c.height, c.pixelBytes);
    // Stops the test on a mismatch, because an empty optional must not be dereferenced below.
    ASSERT_EQ(bytes.has_value(), c.fits);
    if (c.fits) {
      EXPECT_EQ(*bytes, c.bytes);
    } else {
      EXPECT_THROW(ImageBytesOrThrow(c.width, c.height, c.pixelBytes),
                   std::bad_alloc);
    }
  }
}

// A channel whose bounds reach the 32-bit limits but that holds fewer bytes:
// the bytes past those held read as 0, without an overflowing offset.
TEST_F(EditorTest, ChannelBytesPastThoseHeldReadAsZero) {
  SaveChannel channel;
  // Each side is 2^32 - 1 long, more than 32 bits signed can hold. Counted row by row, pixel (0,
  // 0) lies at 2^31 x (2^32 - 1) + 2^31 = 2^63, one past the largest signed 64-bit value.
  channel.bounds = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  channel.bytes = {7, 8, 9};
  const Rect32 toFill{0, 0, 2, 2};
  const ChannelReadArea area{toFill, toFill};
  void* data = Allocate(4);
  // A non-zero fill, so that the zeros found later must have been written by ReadChannel.
  std::memset(data, 0xEE, 4);
  ChannelReadBuffer buffer{data, 2 * 8, 8, 0, 8};
  Rect32 filled{};
  int faults = 0;
  EXPECT_EQ(
      ReadChannel(editor, channel, &area, &toFill, &buffer, &filled, &faults),
      0);
  EXPECT_EQ(faults, 0);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data),
                                 static_cast<uint8_t*>(data) + 4),
            std::vector<uint8_t>(4, 0));
  EXPECT_EQ(filled.bottom, 2);
  EXPECT_EQ(filled.right, 2);
  Buffers().disposeBuffer(&data);
}

}  // namespace
}  // namespace mirelle::editor
