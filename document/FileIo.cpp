/*
 * Moves exact byte counts and big-endian 32-bit integers through the editor's file handle, and
 * checks the start of a file with them. The integer methods go through the byte methods, so they
 * share the argument checks and the treatment of short transfers. Reads and writes advance the
 * handle's own position, so the order of calls decides which field is met.
 */
#include "document/FileIo.h"

#include "document/FileFormat.h"
#include "platform/Platform.h"

namespace mirelle {

Result CallFile::ReadBytes(int32_t count, void* buffer) const {
  if (buffer == nullptr || count < 0) return ReadFailed;
  uint32_t transferred = 0;
  if (!platform::ReadFile(m_handle, buffer, uint32_t(count), &transferred)) {
    return ReadFailed;
  }
  // A short transfer fails even though the system call succeeded, as when 2 of 4 bytes remain
  // before the end.
  return transferred == uint32_t(count) ? NoError : ReadFailed;
}

Result CallFile::ReadInt32BE(int32_t* value) const {
  uint8_t bytes[4];
  if (ReadBytes(4, bytes) != NoError) return ReadFailed;
  *value = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                   (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
  return NoError;
}

Result CallFile::WriteBytes(int32_t count, const void* buffer) const {
  // A negative count would send bytes from far past the caller's buffer.
  if (buffer == nullptr || count < 0) return WriteFailed;
  uint32_t transferred = 0;
  if (!platform::WriteFile(m_handle, buffer, uint32_t(count), &transferred)) {
    return WriteFailed;
  }
  return transferred == uint32_t(count) ? NoError : WriteFailed;
}

Result CallFile::WriteInt32BE(int32_t value) const {
  const uint32_t v = uint32_t(value);
  // Shifting makes the byte order independent of the processor: 0x4B4E5653 goes out as 4B 4E 56
  // 53.
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8),
                            uint8_t(v)};
  return WriteBytes(4, bytes);
}

bool CallFile::SetPositionFromStart(int32_t offset) const {
  // -1 as unsigned is also the system's failure value: never a position.
  if (offset < 0) return false;
  return platform::SetFilePosition(m_handle, offset) == uint32_t(offset);
}

uint32_t CallFile::Size() const { return platform::FileSize(m_handle); }

bool CheckFileHeader(const CallFile& file, MessageRecorder& messages) {
  if (!file.SetPositionFromStart(0)) return false;
  int32_t magic = 0;
  if (file.ReadInt32BE(&magic) != NoError) return false;
  if (magic != format::TagHeader) return false;
  int32_t length = 0;
  // The length is read just to step over it to the version at offset 8.
  if (file.ReadInt32BE(&length) != NoError) return false;
  int32_t version = 0;
  if (file.ReadInt32BE(&version) != NoError) return false;
  if (version <= format::CurrentVersion) return true;
  messages.Record("file is a newer version");
  return false;
}

}  // namespace mirelle
