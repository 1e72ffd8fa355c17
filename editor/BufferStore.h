// The memory behind our editor's buffer suite. A real editor serves the
// module's buffers from a buffer manager of its own that keeps the memory
// of released buffers for the next requests; the C library's heap alone
// does not on Windows, where every block above about half a megabyte is
// mapped anew when asked for and unmapped when freed, so that each large
// buffer arrives as fresh pages and every page of it faults on first use.
// When keeping, the store holds on to released large blocks and hands the
// best-fitting one out again; it only decides where the bytes live: which
// requests are granted, refused or counted is the editor's affair.
//
// After construction the store takes no memory of its own (only the blocks
// themselves), so that giving a block back never fails.
#pragma once

#include <cstddef>
#include <vector>

namespace mirelle::editor {

class BufferStore {
 public:
  // Released blocks from this size on are kept.
  static constexpr size_t SmallestKept = size_t(256) << 10;
  // At most this many bytes of released blocks are kept at once.
  static constexpr size_t MostKeptBytes = size_t(64) << 20;

  explicit BufferStore(bool keepReleased);
  ~BufferStore();
  BufferStore(const BufferStore&) = delete;
  BufferStore& operator=(const BufferStore&) = delete;

  // Whether released blocks are kept; turning it off gives every kept block
  // back to the heap.
  void KeepReleased(bool keep);

  // A block of at least `bytes` (> 0) bytes and its size in *size, or null
  // when the heap has none even after every kept block went back to it. A
  // kept block is reused only when it is at most twice as large as asked
  // (a small request never ties up a large block).
  void* Take(size_t bytes, size_t* size);
  // Gives back a block that Take handed out, with the size it told.
  void Give(void* block, size_t size);

  size_t KeptBytes() const { return m_keptBytes; }
  size_t KeptBlocks() const { return m_kept.size(); }

 private:
  struct Kept {
    void* block;
    size_t size;
  };
  void FreeKept();

  bool m_keep;
  std::vector<Kept> m_kept;  // room for the most that can be kept, reserved
  size_t m_keptBytes = 0;
};

}  // namespace mirelle::editor
