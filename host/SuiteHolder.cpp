/*
 * Hands out the editor's suite tables and the buffers made through one of them, keeping what is
 * held in the ModuleState that State() returns. The typed accessors go through AcquireSuite, which
 * answers from the holder once a table is there, until ReleaseSuites clears it. Allocation and
 * disposal reach the buffer suite the same way, so they too can raise SuiteFailure.
 */
#include "host/SuiteHolder.h"

#include "entry/ModuleState.h"

namespace mirelle {

const char* const BufferSuiteName = "Velder Buffer Suite for Plug-ins";
const char* const HandleSuiteName = "Velder Handle Suite for Plug-ins";
const char* const ColorSpaceSuiteName = "Velder ColorSpace Suite for Plug-ins";
const char* const ActionControlSuiteName = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

const void* AcquireSuite(SuiteIndex index) {
  ModuleState& state = State();
  SuiteHolder& holder = state.suites[index];
  if (holder.table != nullptr) return holder.table;
  if (state.suiteAccess == nullptr) throw SuiteFailure{NoSuiteAccess};
  const void* table = nullptr;
  // The status is stored before it is tested, so it stays in the holder after a throw; the table
  // stays null and the next call asks again.
  holder.status =
      state.suiteAccess->acquireSuite(holder.name, holder.version, &table);
  if (holder.status != 0) throw SuiteFailure{uint32_t(holder.status)};
  if (table == nullptr) throw SuiteFailure{NoSuiteAccess};
  holder.table = table;
  return table;
}

bool SuiteHeld(SuiteIndex index) {
  return State().suites[index].table != nullptr;
}

const BufferSuite& Buffers() {
  return *static_cast<const BufferSuite*>(AcquireSuite(SuiteBuffer));
}
const HandleSuite& Handles() {
  return *static_cast<const HandleSuite*>(AcquireSuite(SuiteHandle));
}
const ColorSpaceSuite& ColorSpaces() {
  return *static_cast<const ColorSpaceSuite*>(AcquireSuite(SuiteColorSpace));
}
const ActionControlSuite& ActionControl() {
  return *static_cast<const ActionControlSuite*>(
      AcquireSuite(SuiteActionControl));
}

void ReleaseAllSuites() { ReleaseSuites(State()); }

void ReleaseSuites(ModuleState& state) {
  static constexpr SuiteIndex order[] = {SuiteActionControl, SuiteHandle,
                                         SuiteBuffer, SuiteColorSpace};
  for (SuiteIndex index : order) {
    SuiteHolder& holder = state.suites[index];
    if (holder.table == nullptr || state.suiteAccess == nullptr) continue;
    // Acquire and release must name the same suite and version, so both read them from the holder.
    state.suiteAccess->releaseSuite(holder.name, holder.version);
    holder.table = nullptr;
  }
}

void* AllocateBuffer(int32_t size) {
  // A negative size is a wrapped product: never ask the editor for it.
  if (size < 0) return nullptr;
  const BufferSuite& suite = Buffers();
  int32_t granted = size;
  void* block = suite.allocateBuffer(&granted, size);
  if (block != nullptr && granted != size) {
    suite.disposeBuffer(&block);
    return nullptr;
  }
  return block;
}

void* AllocateBuffer64(int64_t size) {
  // The range is tested before narrowing: 4294967312 (2^32 + 16) cast to 32 bits would become 16
  // and yield a far too small block.
  if (size < 0 || size > INT32_MAX) return nullptr;
  return AllocateBuffer(int32_t(size));
}

void DisposeBuffer(void* block) {
  if (block == nullptr) return;
  Buffers().disposeBuffer(&block);
}

}  // namespace mirelle
