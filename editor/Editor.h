// Our own editor: drives the module through PluginMain as the real editor
// does, serves the editor's suites and call-backs, and counts every buffer
// and handle it hands out so that tests can see leaks and refuse
// allocations.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/BufferStore.h"
#include "host/HostCallBlock.h"
#include "host/SuiteTables.h"

namespace mirelle::editor {

using PluginEntry = void (*)(int16_t selector, HostCallBlock* callBlock,
                             intptr_t* data, int16_t* result);

// The module's entry point: natively the linked one; on Windows the
// PluginMain of the DLL at `path` (empty = MirelleFormat.dll next to the
// program). Null when it cannot be loaded.
PluginEntry LoadModule(const std::string& path = "");
// Where LoadModule looks by default: MirelleFormat.dll next to the program
// on Windows; empty natively, where the module is linked in.
std::string DefaultModulePath();

struct EditorHandleBlock {
  std::vector<uint8_t> bytes;
  int32_t lockCount = 0;
};

// Faults of the module that the editor can observe.
struct Faults {
  int foreignDisposals = 0;  // disposeBuffer of a block we never gave
  int nullDisposals = 0;     // disposeBuffer with a null block address
  int releasesUnheld = 0;    // releaseSuite of a suite not acquired
};

class Editor {
 public:
  explicit Editor(PluginEntry entry);
  ~Editor();
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  // The editor whose suites are being served (the suites take no context).
  static Editor* Current();

  HostCallBlock& Block() { return *block_; }

  // Calls PluginMain with `selector`; the result starts as `presetResult`.
  int16_t Call(int16_t selector, int16_t presetResult = 0);
  // The message delivered in errorString by the latest call ("" when none).
  std::string LastMessage() const;
  // Whether the latest call let an exception escape.
  bool LastCallThrew() const { return lastCallThrew_; }
  // An exception thrown by one of our call-backs is kept (the module got a
  // failure status instead) and rethrown here, after the sequence ended.
  void KeepCallbackException(std::exception_ptr exception);
  void RethrowCallbackException();

  // ---- buffer suite -------------------------------------------------------
  int64_t LiveBuffers() const { return int64_t(buffers_.size()); }
  int64_t LiveBufferBytes() const { return liveBufferBytes_; }
  // Byte size of the live buffer at `block`, or -1 when it is none of ours.
  int64_t BufferSize(const void* block) const;
  // Highest LiveBufferBytes() since construction or the latest reset.
  int64_t PeakBufferBytes() const { return peakBufferBytes_; }
  void ResetPeakBufferBytes() { peakBufferBytes_ = liveBufferBytes_; }
  int64_t BuffersGranted() const { return buffersGranted_; }
  int64_t BufferRequests() const { return bufferRequests_; }
  // Refuse the k-th buffer request from now on (1 = the next); 0 = never.
  void RefuseBufferRequest(int64_t k) {
    refuseBufferAt_ = k == 0 ? 0 : bufferRequests_ + k;
  }
  // Refuse every request from the k-th on; 0 = grant again.
  void RefuseBuffersFrom(int64_t k) {
    refuseBuffersFrom_ = k == 0 ? 0 : bufferRequests_ + k;
  }
  // Grant the k-th buffer request with one byte less than asked.
  void ShrinkBufferRequest(int64_t k) {
    shrinkBufferAt_ = k == 0 ? 0 : bufferRequests_ + k;
  }
  // Requests above this many bytes are refused (0 = no limit).
  void SetBufferLimit(int64_t bytes) { bufferLimit_ = bytes; }
  // One request or release of the buffer suite, for tests that compare the
  // requests of two implementations.
  struct BufferEvent {
    bool request;  // false: a release
    int64_t size;  // asked for; of the block released
    bool granted;  // a request that got a block
    bool operator==(const BufferEvent& other) const {
      return request == other.request && size == other.size &&
             granted == other.granted;
    }
  };
  // When set, every request and release is appended here.
  std::vector<BufferEvent>* bufferLog = nullptr;
  // Whether the memory of released buffers is kept for later requests, as
  // a real editor's buffer manager does (editor/BufferStore.h): on by
  // default on Windows, whose heap maps every large block anew; off by
  // default elsewhere, where glibc reuses much of its heap and the native
  // benchmarks keep their earlier figures. Only where the bytes live
  // changes: every request is granted, refused, logged and counted the
  // same either way.
  void KeepReleasedBuffers(bool keep) { store_.KeepReleased(keep); }
  // When 0 to 255, every granted block is filled with this byte, so that
  // what a module writes into a block can be told from what it left.
  int fillNewBuffers = -1;

  // ---- handle suite -------------------------------------------------------
  int64_t LiveHandles() const { return int64_t(handles_.size()); }
  void RefuseHandles(bool refuse) { refuseHandles_ = refuse; }
  void RefuseHandleLock(bool refuse) { refuseHandleLock_ = refuse; }
  // Releases a handle the module handed over (the editor owns it).
  void DisposeHandle(EditorHandle handle);
  const std::vector<uint8_t>* HandleBytes(EditorHandle handle) const;

  // ---- suite access -------------------------------------------------------
  // No suite access at all: the call block's suiteAccess is null.
  void WithoutSuiteAccess(bool without);
  // Acquisition of `name` fails with `status` (0 = succeeds again).
  void FailSuite(const std::string& name, int32_t status);
  // Suites acquired and not yet released, by name.
  const std::map<std::string, int>& HeldSuites() const { return held_; }
  const std::vector<std::string>& ReleaseLog() const { return releaseLog_; }
  void ClearReleaseLog() { releaseLog_.clear(); }
  int64_t SuitesHeld() const;
  const Faults& SeenFaults() const { return faults_; }

  // ---- call-backs ---------------------------------------------------------
  // Called when the module calls pixelExchange; returns the status.
  std::function<int16_t(HostCallBlock&)> onPixelExchange;
  std::function<int16_t(const PixelMap*, PixelMap*, Rect16*,
                        const ResampleCoordinate*, int32_t)>
      onResamplePixels;
  std::function<int16_t(EditorHandle, const ChannelReadArea*, const Rect32*,
                        ChannelReadBuffer*, Rect32*)>
      onReadPixels;

  // Colour conversions served by the colour-space suite; a non-zero status
  // from the hook is returned to the module.
  std::function<int32_t(int32_t space, uint8_t* colors, int16_t count)>
      onConvert8;
  int32_t convertStatus = 0;  // forced status for every conversion

  // ---- suite implementations (called through the C tables) -----------------
  void* AllocateBuffer(int32_t* size, int32_t minimumSize);
  void DisposeBuffer(void** block);
  EditorHandle NewHandle(int32_t size);
  void DisposeHandleFromModule(EditorHandle handle);
  int32_t HandleSize(EditorHandle handle);
  void SetHandleLock(EditorHandle handle, int32_t lock, void** address,
                     uint8_t* oldLock);
  int32_t AcquireSuite(const char* name, int32_t version, const void** suite);
  int32_t ReleaseSuite(const char* name, int32_t version);
  uint32_t StringToId(const char* text);

 private:
  // The request itself, before it is logged.
  void* GrantBuffer(int32_t* size, int32_t minimumSize);

  PluginEntry entry_;
  std::unique_ptr<HostCallBlock> block_;
  std::unique_ptr<uint8_t[]> errorString_;
  Editor* previous_ = nullptr;
  bool lastCallThrew_ = false;
  std::exception_ptr callbackException_;
  bool withoutSuiteAccess_ = false;

  BufferStore store_;
  struct LiveBuffer {
    int64_t size;      // as granted to the module
    size_t storeSize;  // of the block behind it, for the store
  };
  std::map<void*, LiveBuffer> buffers_;
  int64_t buffersGranted_ = 0;
  int64_t bufferRequests_ = 0;
  int64_t refuseBufferAt_ = 0;
  int64_t refuseBuffersFrom_ = 0;
  int64_t shrinkBufferAt_ = 0;
  int64_t bufferLimit_ = 0;
  int64_t liveBufferBytes_ = 0;
  int64_t peakBufferBytes_ = 0;

  std::map<EditorHandle, std::unique_ptr<EditorHandleBlock>> handles_;
  bool refuseHandles_ = false;
  bool refuseHandleLock_ = false;

  std::map<std::string, int32_t> failingSuites_;
  std::map<std::string, int> held_;
  std::vector<std::string> releaseLog_;
  std::map<std::string, uint32_t> identifiers_;
  Faults faults_;
};

}  // namespace mirelle::editor
