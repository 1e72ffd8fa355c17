// The chunk walk's view of the file. Chunk tags and lengths are served from a
// small window read ahead of the walk, so that a file of many small chunks
// costs one system read per window instead of two per chunk. Every byte of
// the file is read at most once and the system's position never moves back:
// it stays at the end of the window, while the walk's own position may lag
// inside it. `Settle` brings the system's position to the walk's, so the
// file is left where reading field by field leaves it.
#pragma once

#include <cstdint>

#include "document/FileIo.h"
#include "host/Protocol.h"

namespace mirelle {

class ChunkHeadReader {
 public:
  explicit ChunkHeadReader(const CallFile& file) : m_file(file) {}

  // Positions the file at 0 and forgets the window; false when the system
  // does not report position 0.
  bool Restart();
  // Four bytes, most significant first; ReadFailed when fewer remain.
  Result ReadInt32BE(int32_t* value);
  // `count` bytes into `buffer`: what the window holds is copied, the rest is
  // read in one system read. ReadFailed when they do not all arrive.
  Result ReadBytes(int32_t count, void* buffer);
  // Moves on to `offset` (at or after the current position): inside the
  // window nothing is asked of the system, else the file is positioned.
  bool SkipTo(int64_t offset);
  // Positions the file where the walk stands, when the window ran ahead.
  void Settle();

 private:
  int32_t Buffered() const { return m_end - m_next; }
  // Keeps the unread bytes and reads more after them; ReadFailed when the
  // system read fails.
  Result Refill();

  static constexpr int32_t WindowBytes = 8192;

  const CallFile& m_file;
  int64_t m_windowOffset = 0;  // file offset of m_window[0]
  int32_t m_next = 0;          // the walk's position within the window
  int32_t m_end = 0;           // bytes the window holds; the system is there
  uint8_t m_window[WindowBytes];
};

}  // namespace mirelle
