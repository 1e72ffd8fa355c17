#include "document/ChunkHeadReader.h"

#include <algorithm>
#include <cstring>

#include "platform/Platform.h"

namespace mirelle {

bool ChunkHeadReader::Restart() {
  m_windowOffset = 0;
  m_next = m_end = 0;
  return m_file.SetPositionFromStart(0);
}

Result ChunkHeadReader::Refill() {
  std::memmove(m_window, m_window + m_next, size_t(Buffered()));
  m_windowOffset += m_next;
  m_end -= m_next;
  m_next = 0;
  const uint32_t room = uint32_t(WindowBytes - m_end);
  uint32_t got = 0;
  // A short read is no failure here: the end of the file is reached.
  if (!platform::ReadFile(m_file.Handle(), m_window + m_end, room, &got) ||
      got > room) {
    m_next = m_end;  // where the system stands is not known now
    return ReadFailed;
  }
  m_end += int32_t(got);
  return NoError;
}

Result ChunkHeadReader::ReadInt32BE(int32_t* value) {
  if (Buffered() < 4) {
    if (Refill() != NoError) return ReadFailed;
    if (Buffered() < 4) {
      m_next = m_end;  // as a short read does, it used up what there was
      return ReadFailed;
    }
  }
  const uint8_t* bytes = m_window + m_next;
  *value = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                   (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
  m_next += 4;
  return NoError;
}

Result ChunkHeadReader::ReadBytes(int32_t count, void* buffer) {
  if (buffer == nullptr || count < 0) return ReadFailed;
  const int32_t copied = std::min(count, Buffered());
  std::memcpy(buffer, m_window + m_next, size_t(copied));
  m_next += copied;
  if (copied == count) return NoError;
  // The window is used up and the system stands at its end: the rest comes
  // in one read straight into the caller's buffer, and the next window
  // starts after it.
  const uint32_t rest = uint32_t(count - copied);
  uint32_t got = 0;
  const bool read = platform::ReadFile(
      m_file.Handle(), static_cast<uint8_t*>(buffer) + copied, rest, &got);
  m_windowOffset += m_end + (read ? int64_t(got) : 0);
  m_next = m_end = 0;
  return read && got == rest ? NoError : ReadFailed;
}

bool ChunkHeadReader::SkipTo(int64_t offset) {
  if (offset <= m_windowOffset + m_end) {
    m_next = int32_t(offset - m_windowOffset);
    return true;
  }
  m_next = m_end = 0;
  m_windowOffset = offset;
  return offset <= INT32_MAX && m_file.SetPositionFromStart(int32_t(offset));
}

void ChunkHeadReader::Settle() {
  if (m_next == m_end) return;  // the system already stands there
  const int64_t at = m_windowOffset + m_next;
  if (at <= INT32_MAX) m_file.SetPositionFromStart(int32_t(at));
}

}  // namespace mirelle
