// Primitive operations on the editor's file handle: one system call each,
// at the current position, no message recorded.
#pragma once

#include <cstdint>

#include "entry/ResultCodes.h"
#include "host/HostCallBlock.h"

namespace mirelle {

Result ReadBytes(const HostCallBlock* callBlock, int32_t count, void* buffer);
Result ReadInt32BE(const HostCallBlock* callBlock, int32_t* value);
Result WriteBytes(const HostCallBlock* callBlock, int32_t count,
                  const void* buffer);
Result WriteInt32BE(const HostCallBlock* callBlock, int32_t value);
// Positions at `offset` from the start; true when the system reports it.
bool SetPositionFromStart(const HostCallBlock* callBlock, int32_t offset);

// Whether the file of the current call block is a Mirelle file this module
// reads (magic "KNVS", version at most 1). Leaves the file at offset 12.
bool CheckFileHeader();

}  // namespace mirelle
