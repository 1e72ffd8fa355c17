// The module-heap memory in which an expansion keeps aside what its
// attempts produced while the editor exchanges their buffers. One room can
// serve the expansions of a whole open in turn: each layer's expansion
// then reuses the block of the one before instead of taking a block of its
// own, which the Windows heap would map anew for every layer (each page
// faulting again on first use). Whoever holds the room releases it when
// the expansions are over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirelle {

class ExpansionRoom {
 public:
  // A block of at least `needed` bytes whose first `kept` bytes are those
  // of the block before (kept <= its size). With nothing kept, the block
  // held serves when it has `wished` bytes too; else it goes back to the
  // heap, a block of `wished` bytes is tried (when more than needed)
  // without throwing, then one of exactly `needed`. With bytes kept, the
  // block held serves when it has `needed` bytes; else one of exactly
  // `needed` takes them over. std::bad_alloc when no block can be had.
  uint8_t* Reserve(size_t needed, size_t wished, size_t kept);
  uint8_t* Bytes() const { return m_bytes.get(); }
  size_t Size() const { return m_size; }
  // Gives the block back to the heap.
  void Release();

 private:
  std::unique_ptr<uint8_t[]> m_bytes;
  size_t m_size = 0;
};

}  // namespace mirelle
