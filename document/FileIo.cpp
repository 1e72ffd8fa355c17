#include "document/FileIo.h"

#include "document/FileFormat.h"
#include "entry/ModuleState.h"
#include "platform/Platform.h"

namespace mirelle {

Result ReadBytes(const HostCallBlock* callBlock, int32_t count, void* buffer) {
  if (buffer == nullptr || count < 0) return ReadFailed;
  uint32_t transferred = 0;
  if (!platform::ReadFile(callBlock->fileHandle, buffer, uint32_t(count),
                          &transferred)) {
    return ReadFailed;
  }
  return transferred == uint32_t(count) ? NoError : ReadFailed;
}

Result ReadInt32BE(const HostCallBlock* callBlock, int32_t* value) {
  uint8_t bytes[4];
  if (ReadBytes(callBlock, 4, bytes) != NoError) return ReadFailed;
  *value = int32_t((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                   (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]));
  return NoError;
}

Result WriteBytes(const HostCallBlock* callBlock, int32_t count,
                  const void* buffer) {
  // A negative count would send bytes from far past the caller's buffer.
  if (buffer == nullptr || count < 0) return WriteFailed;
  uint32_t transferred = 0;
  if (!platform::WriteFile(callBlock->fileHandle, buffer, uint32_t(count),
                           &transferred)) {
    return WriteFailed;
  }
  return transferred == uint32_t(count) ? NoError : WriteFailed;
}

Result WriteInt32BE(const HostCallBlock* callBlock, int32_t value) {
  const uint32_t v = uint32_t(value);
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8),
                            uint8_t(v)};
  return WriteBytes(callBlock, 4, bytes);
}

bool SetPositionFromStart(const HostCallBlock* callBlock, int32_t offset) {
  // -1 as unsigned is also the system's failure value: never a position.
  if (offset < 0) return false;
  return platform::SetFilePosition(callBlock->fileHandle, offset) ==
         uint32_t(offset);
}

bool CheckFileHeader() {
  const HostCallBlock* callBlock = State().callBlock;
  if (!SetPositionFromStart(callBlock, 0)) return false;
  int32_t magic = 0;
  if (ReadInt32BE(callBlock, &magic) != NoError) return false;
  if (magic != format::TagHeader) return false;
  int32_t length = 0;
  if (ReadInt32BE(callBlock, &length) != NoError) return false;
  int32_t version = 0;
  if (ReadInt32BE(callBlock, &version) != NoError) return false;
  if (version <= format::CurrentVersion) return true;
  RecordError("file is a newer version");
  return false;
}

}  // namespace mirelle
