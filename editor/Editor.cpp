/*
 * Plays the host for a plug-in entry point: it hands the module a call block whose tables lead
 * back here and keeps the books on what the module takes and returns. The C functions in those
 * tables carry no context, so each one forwards to the editor in `current`. Call sets that pointer
 * for one entry into the module and puts the previous one back. Exceptions from guarded call-backs
 * are parked during the sequence and raised later by RethrowCallbackException. Buffers, handles
 * and suites are counted per editor, while the tables themselves are shared by all editors.
 */
#include "editor/Editor.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "editor/ColorConversion.h"
#include "editor/HeldCanvas.h"

namespace mirelle::editor {
namespace {

// The entry points below use this without a null check, so they may run only while an editor
// exists.
Editor* current = nullptr;

// No exception may reach the module from a call-back: on Windows it cannot
// unwind through the DLL. A call-back that throws gives the module `failed`
// instead, and the editor rethrows once the sequence is over.
template <typename Result, typename Body>
Result Guarded(Result failed, Body&& body) {
  try {
    return body();
  } catch (...) {
    current->KeepCallbackException(std::current_exception());
    return failed;
  }
}

constexpr int16_t OutOfMemoryStatus = -108;  // the editor's "memory full"

// ---- C entry points of the suite tables (cdecl, no context) ---------------
void* CAllocateBuffer(int32_t* size, int32_t minimumSize) {
  return Guarded<void*>(
      nullptr, [&] { return current->AllocateBuffer(size, minimumSize); });
}
void CDisposeBuffer(void** block) { current->DisposeBuffer(block); }
EditorHandle CNewHandle(int32_t size) {
  return Guarded<EditorHandle>(nullptr,
                               [&] { return current->NewHandle(size); });
}
void CDisposeHandle(EditorHandle h) { current->DisposeHandleFromModule(h); }
int32_t CGetHandleSize(EditorHandle h) { return current->HandleSize(h); }
void CSetHandleLock(EditorHandle h, int32_t lock, void** address,
                    uint8_t* oldLock) {
  current->SetHandleLock(h, lock, address, oldLock);
}
int32_t CConvert8(int32_t sourceSpace, int32_t /*targetSpace*/, uint8_t* colors,
                  int16_t count) {
  // A forced status comes before the hook and the built-in conversion, so the colours stay
  // untouched and onConvert8 is not called.
  if (current->convertStatus != 0) return current->convertStatus;
  if (current->onConvert8)
    return current->onConvert8(sourceSpace, colors, count);
  return ConvertColorsToRgb(sourceSpace, colors, count);
}
int32_t CConvert16To8(const uint16_t* samples, uint8_t* bytes, int16_t count) {
  if (current->convertStatus != 0) return current->convertStatus;
  return Convert16To8(samples, bytes, count);
}
int32_t CConvert32To8(const float* samples, uint8_t* bytes, int16_t count) {
  if (current->convertStatus != 0) return current->convertStatus;
  return Convert32To8(samples, bytes, count);
}
int32_t CStringToId(const char* text, uint32_t* identifier) {
  return Guarded<int32_t>(OutOfMemoryStatus, [&] {
    *identifier = current->StringToId(text);
    return 0;
  });
}
int32_t CAcquireSuite(const char* name, int32_t version, const void** suite) {
  return Guarded<int32_t>(OutOfMemoryStatus, [&] {
    return current->AcquireSuite(name, version, suite);
  });
}
int32_t CReleaseSuite(const char* name, int32_t version) {
  return current->ReleaseSuite(name, version);
}
int16_t CPixelExchange() {
  return Guarded<int16_t>(OutOfMemoryStatus, [&] {
    // With no hook set the exchange reports 0, whereas the two pixel services below answer -1.
    return current->onPixelExchange ? current->onPixelExchange(current->Block())
                                    : int16_t(0);
  });
}
int16_t CResamplePixels(const PixelMap* source, PixelMap* target,
                        Rect16* targetArea, const ResampleCoordinate* table,
                        int32_t method) {
  return Guarded<int16_t>(OutOfMemoryStatus, [&] {
    return current->onResamplePixels
               ? current->onResamplePixels(source, target, targetArea, table,
                                           method)
               : int16_t(-1);
  });
}
int16_t CReadPixels(EditorHandle port, const ChannelReadArea* area,
                    const Rect32* toFill, ChannelReadBuffer* buffer,
                    Rect32* filled) {
  return Guarded<int16_t>(OutOfMemoryStatus, [&] {
    return current->onReadPixels
               ? current->onReadPixels(port, area, toFill, buffer, filled)
               : int16_t(-1);
  });
}

// These tables are filled by position, so the order must follow the members declared in
// host/SuiteTables.h.
const BufferSuite bufferSuite = {CAllocateBuffer, CDisposeBuffer};
const HandleSuite handleSuite = {CNewHandle, CDisposeHandle, CGetHandleSize,
                                 CSetHandleLock};
const ColorSpaceSuite colorSpaceSuite = {
    {}, CConvert8, {}, CConvert16To8, nullptr, CConvert32To8};
const ActionControlSuite actionControlSuite = {nullptr, CStringToId};
SuiteAccessTable suiteAccessTable = {CAcquireSuite, CReleaseSuite};
ResampleService resampleService = {{}, CResamplePixels};
ChannelPorts channelPorts = {nullptr, CReadPixels};

struct KnownSuite {
  const char* name;
  int32_t version;
  const void* table;
};

const KnownSuite knownSuites[] = {
    {"Velder Buffer Suite for Plug-ins", 1, &bufferSuite},
    {"Velder Handle Suite for Plug-ins", 2, &handleSuite},
    {"Velder ColorSpace Suite for Plug-ins", 1, &colorSpaceSuite},
    {"3eb7c480-8797-11d1-8da7-00c04fd5f7ee", 3, &actionControlSuite},
};

constexpr int32_t SuiteNotFound = -1;

#if defined(_WIN32)
constexpr bool KeepReleasedByDefault = true;
#else
constexpr bool KeepReleasedByDefault = false;
#endif

}  // namespace

Editor::Editor(PluginEntry entry)
    : entry_(entry),
      block_(new HostCallBlock()),
      errorString_(new uint8_t[256]()),
      store_(KeepReleasedByDefault) {
  // Must come before the pointers are stored below, since it clears the whole block.
  std::memset(block_.get(), 0, sizeof(HostCallBlock));
  // Editors may nest, and each remembers the one before it. They have to be destroyed in reverse
  // order of construction, or `current` would end up naming a dead editor.
  previous_ = current;
  current = this;
  block_->errorString = errorString_.get();
  block_->suiteAccess = &suiteAccessTable;
  block_->resampleService = &resampleService;
  block_->channelPorts = &channelPorts;
  block_->pixelExchange = CPixelExchange;
}

Editor::~Editor() {
  // Buffers the module still holds go back here, which also takes their bytes off the
  // CanvasLedger; that count is static and outlives this editor. The store frees what it keeps
  // when it is destroyed after this body.
  for (auto& [block, live] : buffers_) {
    store_.Give(block, live.storeSize);
    CanvasLedger::GiveBuffer(live.size);
  }
  current = previous_;
}

Editor* Editor::Current() { return current; }

void Editor::KeepCallbackException(std::exception_ptr exception) {
  // Only the first exception is kept until it is rethrown; later ones are dropped.
  if (!callbackException_) callbackException_ = std::move(exception);
}

void Editor::RethrowCallbackException() {
  if (!callbackException_) return;
  // The member is emptied before the throw, so a second call does not raise the same exception
  // again.
  std::exception_ptr exception = std::move(callbackException_);
  callbackException_ = nullptr;
  std::rethrow_exception(exception);
}

int16_t Editor::Call(int16_t selector, int16_t presetResult) {
  Editor* outer = current;
  current = this;
  // A length of 0 empties the message, so LastMessage cannot return text from an earlier call.
  errorString_[0] = 0;
  int16_t result = presetResult;
  lastCallThrew_ = false;
  try {
    // Whatever escapes the module is caught here so that `current` is restored on that path too.
    // The result is then the preset, or what the module wrote before throwing.
    entry_(selector, block_.get(), nullptr, &result);
  } catch (...) {
    lastCallThrew_ = true;
  }
  current = outer;
  return result;
}

std::string Editor::LastMessage() const {
  // The message is length-prefixed: byte 0 holds the count and the text starts at byte 1. At most
  // 255 characters follow, which fills the 256-byte buffer exactly.
  return std::string(reinterpret_cast<const char*>(errorString_.get()) + 1,
                     errorString_[0]);
}

int64_t Editor::BufferSize(const void* block) const {
  auto found = buffers_.find(const_cast<void*>(block));
  return found == buffers_.end() ? -1 : found->second.size;
}

void* Editor::AllocateBuffer(int32_t* size, int32_t minimumSize) {
  // Read before the grant, because a shrunk request changes *size: asking for 1000 is logged as
  // 1000 though 999 are granted. A null size is logged as -1.
  const int64_t asked = size == nullptr ? -1 : *size;
  void* block = GrantBuffer(size, minimumSize);
  if (bufferLog != nullptr)
    bufferLog->push_back({true, asked, block != nullptr});
  return block;
}

void* Editor::GrantBuffer(int32_t* size, int32_t /*minimumSize*/) {
  // Refused and malformed requests count too. After 5 requests, RefuseBufferRequest(2) stores 7,
  // so request 6 passes and 7 is refused. Numbers start at 1, so a stored 0 matches none.
  const int64_t request = ++bufferRequests_;
  if (size == nullptr || *size < 0) return nullptr;
  if (request == refuseBufferAt_) return nullptr;
  if (refuseBuffersFrom_ != 0 && request >= refuseBuffersFrom_) return nullptr;
  if (bufferLimit_ != 0 && *size > bufferLimit_) return nullptr;
  // The module learns of the smaller grant only through *size.
  if (request == shrinkBufferAt_ && *size > 0) *size -= 1;
  // One spare byte so that a zero-byte block is still a distinct address.
  size_t storeSize = 0;
  // The store may return a larger kept block, so its real size is recorded for Give, while all the
  // counts use the granted size.
  void* block = store_.Take(size_t(*size) + 1, &storeSize);
  if (block == nullptr) return nullptr;
  if (fillNewBuffers >= 0) std::memset(block, fillNewBuffers, size_t(*size));
  buffers_[block] = {*size, storeSize};
  ++buffersGranted_;
  liveBufferBytes_ += *size;
  CanvasLedger::TakeBuffer(*size);
  if (liveBufferBytes_ > peakBufferBytes_) peakBufferBytes_ = liveBufferBytes_;
  return block;
}

void Editor::DisposeBuffer(void** block) {
  if (block == nullptr || *block == nullptr) {
    ++faults_.nullDisposals;
    return;
  }
  auto found = buffers_.find(*block);
  if (found == buffers_.end()) {
    ++faults_.foreignDisposals;
    return;
  }
  // Copied because the size is needed for the books; the entry itself is erased only after its
  // address has gone to the store.
  const LiveBuffer live = found->second;
  if (bufferLog != nullptr) bufferLog->push_back({false, live.size, false});
  liveBufferBytes_ -= live.size;
  CanvasLedger::GiveBuffer(live.size);
  store_.Give(found->first, live.storeSize);
  buffers_.erase(found);
  *block = nullptr;
}

EditorHandle Editor::NewHandle(int32_t size) {
  if (refuseHandles_ || size < 0) return nullptr;
  auto handle = std::make_unique<EditorHandleBlock>();
  handle->bytes.resize(size_t(size));
  // The raw address is the key and must be read before the move empties `handle`. The block stays
  // at that address while the map grows.
  EditorHandle key = handle.get();
  handles_[key] = std::move(handle);
  return key;
}

// Erasing an unknown or null handle does nothing, and a lock does not prevent disposal.
void Editor::DisposeHandle(EditorHandle handle) { handles_.erase(handle); }

void Editor::DisposeHandleFromModule(EditorHandle handle) {
  DisposeHandle(handle);
}

int32_t Editor::HandleSize(EditorHandle handle) {
  auto found = handles_.find(handle);
  return found == handles_.end() ? 0 : int32_t(found->second->bytes.size());
}

void Editor::SetHandleLock(EditorHandle handle, int32_t lock, void** address,
                           uint8_t* oldLock) {
  auto found = handles_.find(handle);
  // Written before the count changes, so it tells the state before this call; an unknown handle
  // reads as unlocked.
  if (oldLock != nullptr) {
    *oldLock = found != handles_.end() && found->second->lockCount > 0;
  }
  if (found == handles_.end()) {
    if (address != nullptr) *address = nullptr;
    return;
  }
  if (lock != 0) {
    if (address != nullptr) {
      *address = refuseHandleLock_ ? nullptr : found->second->bytes.data();
    }
    // Locks nest: two locks need two unlocks, and an unlock at zero is ignored. A refused lock
    // yields a null address and leaves the count alone.
    if (!refuseHandleLock_) ++found->second->lockCount;
  } else if (found->second->lockCount > 0) {
    --found->second->lockCount;
  }
}

const std::vector<uint8_t>* Editor::HandleBytes(EditorHandle handle) const {
  auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second->bytes;
}

void Editor::WithoutSuiteAccess(bool without) {
  withoutSuiteAccess_ = without;
  // Only this editor's block loses the pointer, as the table is shared.
  block_->suiteAccess = without ? nullptr : &suiteAccessTable;
}

void Editor::FailSuite(const std::string& name, int32_t status) {
  if (status == 0) {
    failingSuites_.erase(name);
  } else {
    failingSuites_[name] = status;
  }
}

int64_t Editor::SuitesHeld() const {
  int64_t total = 0;
  for (const auto& [name, count] : held_) total += count;
  return total;
}

int32_t Editor::AcquireSuite(const char* name, int32_t version,
                             const void** suite) {
  // Checked first and by name alone, so a failing suite is refused in every version. On any
  // failure *suite is not written and nothing is counted as held.
  auto failing = failingSuites_.find(name);
  if (failing != failingSuites_.end()) return failing->second;
  for (const KnownSuite& known : knownSuites) {
    if (std::strcmp(known.name, name) == 0 && known.version == version) {
      *suite = known.table;
      ++held_[name];
      return 0;
    }
  }
  return SuiteNotFound;
}

int32_t Editor::ReleaseSuite(const char* name, int32_t /*version*/) {
  // Logged even when the suite is not held; such a release is counted as a fault but still returns
  // 0.
  releaseLog_.push_back(name);
  auto found = held_.find(name);
  if (found == held_.end() || found->second == 0) {
    ++faults_.releasesUnheld;
    return 0;
  }
  // Entries vanish at zero, so HeldSuites is empty once every acquisition has been released. Two
  // acquisitions and one release leave a count of 1.
  if (--found->second == 0) held_.erase(found);
  return 0;
}

uint32_t Editor::StringToId(const char* text) {
  auto found = identifiers_.find(text);
  if (found != identifiers_.end()) return found->second;
  // Entries are never removed, so the map's size gives a fresh number each time: the first text
  // gets 0x1000, the next new one 0x1001, and a repeated text its earlier number.
  const uint32_t id = 0x1000 + uint32_t(identifiers_.size());
  identifiers_[text] = id;
  return id;
}

}  // namespace mirelle::editor
