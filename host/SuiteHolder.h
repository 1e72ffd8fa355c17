// Lazily acquired editor suites. A missing suite raises SuiteFailure; the
// exported entry point is the only place that catches it.
#pragma once

#include <cstdint>

#include "host/SuiteTables.h"

namespace mirelle {

constexpr uint32_t NoSuiteAccess = 0x5061726D;  // "Parm"

struct SuiteFailure {
  uint32_t status;  // the editor's status, or NoSuiteAccess
};

struct SuiteHolder {
  const void* table = nullptr;
  int32_t version = 0;
  const char* name = "";
  int32_t status = 0;
};

enum SuiteIndex : int {
  // Of the 22 holders only these four are ever acquired.
  SuiteBuffer = 0,
  SuiteHandle = 1,
  SuiteColorSpace = 2,
  SuiteActionControl = 3,
  SuiteHolderCount = 22,
};

// The table of the suite, acquired on first use; throws SuiteFailure.
const void* AcquireSuite(SuiteIndex index);
bool SuiteHeld(SuiteIndex index);
const BufferSuite& Buffers();
const HandleSuite& Handles();
const ColorSpaceSuite& ColorSpaces();
const ActionControlSuite& ActionControl();

struct ModuleState;

// Action control, handle, buffer, colour space: each held suite released.
void ReleaseAllSuites();
void ReleaseSuites(ModuleState& state);

// The module's allocator: a block of exactly `size` bytes or null. A block
// granted at another size is returned to the editor and counts as none.
void* AllocateBuffer(int32_t size);
// Same, for a 64-bit byte count; a count outside the signed 32-bit range is
// refused without asking the editor.
void* AllocateBuffer64(int64_t size);
void DisposeBuffer(void* block);

}  // namespace mirelle
