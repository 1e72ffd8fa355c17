// The memory behind our editor's buffer suite: which released blocks it
// keeps and hands out again, and that keeping them changes nothing of what
// the editor grants, refuses, counts or logs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/BufferStore.h"
#include "editor/Editor.h"

namespace mirelle::editor {
namespace {

constexpr size_t KB = 1024;
constexpr size_t MB = 1024 * KB;

TEST(BufferStore, HandsOutAKeptBlockOnlyWhereItFits) {
  struct Case {
    const char* what;
    size_t released;
    size_t asked;
    bool kept;    // the released block stays in the store
    bool reused;  // and is handed out for the request
  };
  const Case cases[] = {
      {"the same size", 8 * MB, 8 * MB, true, true},
      {"a smaller request, at least half", 8 * MB, 4 * MB, true, true},
      {"a request under half: a block of its own", 8 * MB, 4 * MB - 1, true,
       false},
      {"a larger request", 8 * MB, 8 * MB + 1, true, false},
      {"a small block is never kept", BufferStore::SmallestKept - 1,
       BufferStore::SmallestKept - 1, false, false},
      {"nor one above the store's whole room", BufferStore::MostKeptBytes + 1,
       BufferStore::MostKeptBytes + 1, false, false},
  };
  for (const Case& c : cases) {
    BufferStore store(true);
    size_t size = 0;
    void* released = store.Take(c.released, &size);
    ASSERT_NE(released, nullptr) << c.what;
    EXPECT_EQ(size, c.released) << c.what;
    store.Give(released, size);
    EXPECT_EQ(store.KeptBlocks(), c.kept ? 1u : 0u) << c.what;
    void* block = store.Take(c.asked, &size);
    ASSERT_NE(block, nullptr) << c.what;
    // (A block given back to the heap may come back from it at the same
    // address, so only kept ones are told apart by theirs.)
    if (c.kept) {
      EXPECT_EQ(block == released, c.reused) << c.what;
    }
    EXPECT_EQ(size, c.reused ? c.released : c.asked) << c.what;
    EXPECT_EQ(store.KeptBlocks(), c.kept && !c.reused ? 1u : 0u) << c.what;
    store.Give(block, size);
  }
}

TEST(BufferStore, TakesTheSmallestBlockThatFits) {
  BufferStore store(true);
  size_t sizes[3] = {};
  void* blocks[3] = {};
  const size_t asked[3] = {6 * MB, 3 * MB, 4 * MB};
  for (int i = 0; i < 3; ++i) blocks[i] = store.Take(asked[i], &sizes[i]);
  for (int i = 0; i < 3; ++i) store.Give(blocks[i], sizes[i]);
  size_t size = 0;
  void* block = store.Take(3 * MB + 1, &size);
  EXPECT_EQ(block, blocks[2]);
  EXPECT_EQ(size, 4 * MB);
  EXPECT_EQ(store.KeptBytes(), 9 * MB);
  store.Give(block, size);
}

TEST(BufferStore, KeepsAtMostItsRoomAndGivesTheLargestBack) {
  BufferStore store(true);
  std::vector<std::pair<void*, size_t>> out;
  for (size_t megabytes : {30, 20, 10, 15}) {
    size_t size = 0;
    out.emplace_back(store.Take(megabytes * MB, &size), size);
  }
  for (const auto& [block, size] : out) store.Give(block, size);
  // 30 + 20 + 10 fit in 64; the 15 pushes out the 30.
  EXPECT_EQ(store.KeptBlocks(), 3u);
  EXPECT_EQ(store.KeptBytes(), 45 * MB);
  store.KeepReleased(false);
  EXPECT_EQ(store.KeptBlocks(), 0u);
  EXPECT_EQ(store.KeptBytes(), 0u);
}

TEST(BufferStore, KeepsNothingWhenNotKeeping) {
  BufferStore store(false);
  size_t size = 0;
  void* block = store.Take(8 * MB, &size);
  store.Give(block, size);
  EXPECT_EQ(store.KeptBlocks(), 0u);
}

// Requests of every kind an editor test makes, with blocks released in
// between; what the module and the tests see of each.
struct Seen {
  std::vector<Editor::BufferEvent> log;
  std::vector<int32_t> granted;  // the size granted, -1 when refused
  int64_t live = 0, liveBytes = 0, peak = 0, grantedCount = 0, requests = 0;
  int foreign = 0, null = 0;
  bool operator==(const Seen& o) const {
    return log == o.log && granted == o.granted && live == o.live &&
           liveBytes == o.liveBytes && peak == o.peak &&
           grantedCount == o.grantedCount && requests == o.requests &&
           foreign == o.foreign && null == o.null;
  }
};

void IgnoreCall(int16_t, HostCallBlock*, intptr_t*, int16_t*) {}

Seen RequestsWith(bool keep) {
  Seen seen;
  Editor editor(&IgnoreCall);
  editor.KeepReleasedBuffers(keep);
  editor.bufferLog = &seen.log;
  editor.SetBufferLimit(int64_t(40) << 20);
  editor.RefuseBufferRequest(4);
  editor.ShrinkBufferRequest(6);
  const int32_t sizes[] = {8 << 20, 1 << 20,  8 << 20, 8 << 20, 2 << 20,
                           8 << 20, 41 << 20, 0,       5 << 20, 300 << 10};
  std::vector<void*> held;
  for (int i = 0; i < int(std::size(sizes)); ++i) {
    int32_t size = sizes[i];
    void* block = editor.AllocateBuffer(&size, sizes[i]);
    seen.granted.push_back(block != nullptr ? size : -1);
    if (block == nullptr) continue;
    editor.fillNewBuffers = i % 2 == 0 ? 0x5A : -1;
    // Release every other one at once: the next requests can reuse it.
    if (i % 2 == 0) {
      void* stale = block;
      editor.DisposeBuffer(&block);
      editor.DisposeBuffer(&stale);  // a second release of the same block
    } else {
      held.push_back(block);
    }
  }
  void* none = nullptr;
  editor.DisposeBuffer(&none);
  seen.live = editor.LiveBuffers();
  seen.liveBytes = editor.LiveBufferBytes();
  seen.peak = editor.PeakBufferBytes();
  seen.grantedCount = editor.BuffersGranted();
  seen.requests = editor.BufferRequests();
  seen.foreign = editor.SeenFaults().foreignDisposals;
  seen.null = editor.SeenFaults().nullDisposals;
  for (void* block : held) editor.DisposeBuffer(&block);
  editor.bufferLog = nullptr;
  return seen;
}

TEST(BufferStore, KeepingChangesNothingTheEditorGrantsCountsOrLogs) {
  const Seen fresh = RequestsWith(false);
  const std::vector<int32_t> granted = {8 << 20, 1 << 20,       8 << 20, -1,
                                        2 << 20, (8 << 20) - 1, -1,      0,
                                        5 << 20, 300 << 10};
  EXPECT_EQ(fresh.granted, granted);
  EXPECT_EQ(fresh.live, 4);     // the odd ones granted
  EXPECT_EQ(fresh.foreign, 4);  // the second release of each even one
  EXPECT_EQ(RequestsWith(true), fresh);
}

TEST(BufferStore, AReusedBlockIsFilledAsAFreshOne) {
  Editor editor(&IgnoreCall);
  editor.KeepReleasedBuffers(true);
  int32_t size = 1 << 20;
  void* first = editor.AllocateBuffer(&size, size);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0x11, size_t(size));
  void* released = first;
  editor.DisposeBuffer(&first);
  editor.fillNewBuffers = 0x77;
  void* again = editor.AllocateBuffer(&size, size);
  ASSERT_EQ(again, released);  // the kept block
  const auto* bytes = static_cast<const uint8_t*>(again);
  EXPECT_EQ(bytes[0], 0x77);
  EXPECT_EQ(bytes[size - 1], 0x77);
  EXPECT_EQ(editor.BufferSize(again), size);
  editor.DisposeBuffer(&again);
}

}  // namespace
}  // namespace mirelle::editor
