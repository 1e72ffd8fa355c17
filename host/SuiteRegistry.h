// The editor's suites as the module holds them: acquired on first use,
// released by the finishing requests (and at unload). A missing suite raises
// SuiteFailure; the request boundary of entry/ is the only place that
// catches it. One registry per loaded module, owned by its ModuleState and
// handed to every stage that allocates or converts.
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

class SuiteRegistry {
 public:
  SuiteRegistry();   // the four known names and versions
  ~SuiteRegistry();  // releases held suites, as at unload
  SuiteRegistry(const SuiteRegistry&) = delete;
  SuiteRegistry& operator=(const SuiteRegistry&) = delete;

  // The table of the suite, acquired on first use; throws SuiteFailure.
  const void* Acquire(SuiteIndex index);
  bool Held(SuiteIndex index) const;
  const BufferSuite& Buffers();
  const HandleSuite& Handles();
  const ColorSpaceSuite& ColorSpaces();
  const ActionControlSuite& ActionControl();

  // Action control, handle, buffer, colour space: each held suite released.
  void ReleaseAll();

  // The module's allocator: a block of exactly `size` bytes or null. A
  // block granted at another size is returned to the editor and counts as
  // none.
  void* AllocateBuffer(int32_t size);
  // Same, for a 64-bit byte count; a count outside the signed 32-bit range
  // is refused without asking the editor.
  void* AllocateBuffer64(int64_t size);
  void DisposeBuffer(void* block);

  // The editor's suite access of the current request (null: none given).
  SuiteAccessTable* access = nullptr;
  SuiteHolder holders[SuiteHolderCount];
};

}  // namespace mirelle
