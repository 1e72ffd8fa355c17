/*
 * Keeps one holder per suite index and serves typed suite tables and editor buffers from them. The
 * constructor writes names and versions, Acquire adds the table on first use through `access`, and
 * ReleaseAll gives back what is held. `access` has to be set before the first suite is needed and
 * stay valid for as long as it is set, since the destructor releases through it too.
 */
#include "host/SuiteRegistry.h"

namespace mirelle {

const char* const BufferSuiteName = "Velder Buffer Suite for Plug-ins";
const char* const HandleSuiteName = "Velder Handle Suite for Plug-ins";
const char* const ColorSpaceSuiteName = "Velder ColorSpace Suite for Plug-ins";
const char* const ActionControlSuiteName =
    "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";

SuiteRegistry::SuiteRegistry() {
  struct Known {
    SuiteIndex index;
    const char* name;
    int32_t version;
  };
  const Known known[] = {
      {SuiteBuffer, BufferSuiteName, 1},
      {SuiteHandle, HandleSuiteName, 2},
      {SuiteColorSpace, ColorSpaceSuiteName, 1},
      {SuiteActionControl, ActionControlSuiteName, 3},
  };
  // Rows are placed by suite index, so their order is free; the other 18 of the 22 holders keep
  // their defaults.
  for (const Known& k : known) {
    holders[k.index].name = k.name;
    holders[k.index].version = k.version;
  }
}

SuiteRegistry::~SuiteRegistry() { ReleaseAll(); }

const void* SuiteRegistry::Acquire(SuiteIndex index) {
  SuiteHolder& holder = holders[index];
  if (holder.table != nullptr) return holder.table;
  if (access == nullptr) throw SuiteFailure{NoSuiteAccess};
  const void* table = nullptr;
  holder.status = access->acquireSuite(holder.name, holder.version, &table);
  if (holder.status != 0) throw SuiteFailure{uint32_t(holder.status)};
  // Success without a table still counts as a failure; the editor's status is 0 here, so
  // NoSuiteAccess is reported instead.
  if (table == nullptr) throw SuiteFailure{NoSuiteAccess};
  holder.table = table;
  return table;
}

bool SuiteRegistry::Held(SuiteIndex index) const {
  return holders[index].table != nullptr;
}

const BufferSuite& SuiteRegistry::Buffers() {
  // The cast is unchecked: the struct has to match the suite version set in the constructor.
  return *static_cast<const BufferSuite*>(Acquire(SuiteBuffer));
}
const HandleSuite& SuiteRegistry::Handles() {
  return *static_cast<const HandleSuite*>(Acquire(SuiteHandle));
}
const ColorSpaceSuite& SuiteRegistry::ColorSpaces() {
  return *static_cast<const ColorSpaceSuite*>(Acquire(SuiteColorSpace));
}
const ActionControlSuite& SuiteRegistry::ActionControl() {
  return *static_cast<const ActionControlSuite*>(Acquire(SuiteActionControl));
}

void SuiteRegistry::ReleaseAll() {
  static constexpr SuiteIndex order[] = {SuiteActionControl, SuiteHandle,
                                         SuiteBuffer, SuiteColorSpace};
  for (SuiteIndex index : order) {
    SuiteHolder& holder = holders[index];
    if (holder.table == nullptr || access == nullptr) continue;
    access->releaseSuite(holder.name, holder.version);
    // With the table forgotten, the next Acquire asks the editor again; references handed out
    // earlier must not be used past this point.
    holder.table = nullptr;
  }
}

void* SuiteRegistry::AllocateBuffer(int32_t size) {
  // A negative size is a wrapped product: never ask the editor for it.
  if (size < 0) return nullptr;
  const BufferSuite& suite = Buffers();
  int32_t granted = size;
  void* block = suite.allocateBuffer(&granted, size);
  // Asked for 4096 bytes and granted 2048, the block goes back and the caller gets null.
  if (block != nullptr && granted != size) {
    suite.disposeBuffer(&block);
    return nullptr;
  }
  return block;
}

void* SuiteRegistry::AllocateBuffer64(int64_t size) {
  if (size < 0 || size > INT32_MAX) return nullptr;
  return AllocateBuffer(int32_t(size));
}

void SuiteRegistry::DisposeBuffer(void* block) {
  if (block == nullptr) return;
  // `block` is a copy, so the caller's own pointer is not cleared. Fetching the suite can throw
  // when it is not held.
  Buffers().disposeBuffer(&block);
}

}  // namespace mirelle
