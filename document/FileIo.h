// The editor's file as the stages use it: a small object on the call
// block's file handle. Each primitive is one system call at the current
// position, and records no message.
#pragma once

#include <cstdint>

#include "host/Host.h"
#include "host/HostCallBlock.h"
#include "host/Protocol.h"

namespace mirelle {

class CallFile {
 public:
  explicit CallFile(EditorHandle handle) : m_handle(handle) {}
  // The file of `block` (its fileHandle).
  static CallFile Of(const HostCallBlock& block) {
    return CallFile(block.fileHandle);
  }

  Result ReadBytes(int32_t count, void* buffer) const;
  Result ReadInt32BE(int32_t* value) const;
  Result WriteBytes(int32_t count, const void* buffer) const;
  Result WriteInt32BE(int32_t value) const;
  // Positions at `offset` from the start; true when the system reports it.
  bool SetPositionFromStart(int32_t offset) const;
  // The low 32 bits of the file's size, or platform::InvalidPosition.
  uint32_t Size() const;
  EditorHandle Handle() const { return m_handle; }

 private:
  EditorHandle m_handle;
};

// Whether `file` is a Mirelle file this module reads (magic "KNVS", version
// at most 1); a newer version records "file is a newer version". Leaves the
// file at offset 12.
bool CheckFileHeader(const CallFile& file, MessageRecorder& messages);

}  // namespace mirelle
