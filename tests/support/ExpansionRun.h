// What the editor sees of one expansion: its buffer requests and releases
// in order, the answer, the length, and every byte of the buffer left in
// the slot (new buffers are filled with a marker byte, so that bytes the
// expansion did not write are compared too). Shared by the boundary table
// and the differential fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/Document.h"
#include "editor/Editor.h"
#include "host/Host.h"
#include "pixels/PixelBlock.h"

namespace mirelle::testing {

// A refusal of the editor's, armed just before the run.
struct BufferFault {
  enum Kind { None, Refuse, Shrink, RefuseFrom, Limit } kind = None;
  int64_t at = 0;  // the k-th request from the run's start; Limit: bytes

  void Arm(editor::Editor& editor) const {
    switch (kind) {
      case None:
        break;
      case Refuse:
        editor.RefuseBufferRequest(at);
        break;
      case Shrink:
        editor.ShrinkBufferRequest(at);
        break;
      case RefuseFrom:
        editor.RefuseBuffersFrom(at);
        break;
      case Limit:
        editor.SetBufferLimit(at);
        break;
    }
  }
  // Undoes what Arm set (a standing buffer limit stays, unless this set
  // one).
  void Disarm(editor::Editor& editor) const {
    editor.RefuseBufferRequest(0);
    editor.ShrinkBufferRequest(0);
    editor.RefuseBuffersFrom(0);
    if (kind == Limit) editor.SetBufferLimit(0);
  }
};

struct ExpansionRun {
  std::vector<editor::Editor::BufferEvent> events;
  int16_t code = 0;
  int32_t length = 0;
  bool held = false;  // a buffer was left in the slot
  std::vector<uint8_t> contents;
  int64_t liveAfter = 0;  // buffers live once the slot's one is released
  std::string message;    // recorded by a layer placement

  bool operator==(const ExpansionRun& other) const {
    return events == other.events && code == other.code &&
           length == other.length && held == other.held &&
           contents == other.contents && liveAfter == other.liveAfter &&
           message == other.message;
  }
};

using Expander = int16_t (*)(SuiteRegistry& suites, const void* block,
                             int32_t blockSize, void** slot, int32_t* length,
                             int64_t limit);
using Placer = void* (*)(Host& host, const LayerRecord& layer,
                         int32_t canvasWidth, int32_t canvasHeight);

// ExpandBlock inflating into the one scratch that every call of the
// program shares, as an open's canvases are reused memory: whatever an
// earlier expansion left there, its bytes and its size, must change
// nothing. The scratch grows to what a call's last attempt can hold (up to
// 1 MiB); a call that needs more than it holds answers by zlib.
inline std::vector<uint8_t>& SharedScratch() {
  static std::vector<uint8_t> scratch;
  return scratch;
}
inline int16_t ExpandInSharedRoom(SuiteRegistry& suites, const void* block,
                                  int32_t blockSize, void** slot,
                                  int32_t* length, int64_t limit) {
  std::vector<uint8_t>& scratch = SharedScratch();
  const int64_t wanted = limit > 0 ? std::min<int64_t>(limit, 1 << 20) : 4096;
  if (int64_t(scratch.size()) < wanted) scratch.resize(size_t(wanted), 0x5A);
  return ExpandBlock(suites, block, blockSize, slot, length, limit,
                     {scratch.data(), scratch.size()});
}

constexpr int FillMarker = 0xA5;

inline void TakeSlot(editor::Editor& editor, SuiteRegistry& suites, void* slot,
                     ExpansionRun& run) {
  run.held = slot != nullptr;
  if (slot != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(slot);
    run.contents.assign(bytes, bytes + editor.BufferSize(slot));
    suites.DisposeBuffer(slot);
  }
  run.liveAfter = editor.LiveBuffers();
}

// `block` is read for `blockSize` bytes (it may be shorter than the
// vector, never longer).
inline ExpansionRun RunExpansion(editor::Editor& editor, Host& host,
                                 Expander expand,
                                 const std::vector<uint8_t>& block,
                                 int64_t limit, const BufferFault& fault) {
  ExpansionRun run;
  editor.bufferLog = &run.events;
  editor.fillNewBuffers = FillMarker;
  fault.Arm(editor);
  void* slot = nullptr;
  run.code = expand(host.suites, block.data(), int32_t(block.size()), &slot,
                    &run.length, limit);
  fault.Disarm(editor);
  editor.bufferLog = nullptr;
  TakeSlot(editor, host.suites, slot, run);
  editor.fillNewBuffers = -1;
  return run;
}

// The layer `layer` (its block already held) placed on a canvas.
inline ExpansionRun RunPlacement(editor::Editor& editor, Host& host,
                                 Placer place, const LayerRecord& layer,
                                 int32_t canvasWidth, int32_t canvasHeight,
                                 const BufferFault& fault) {
  ExpansionRun run;
  host.messages.Clear();
  editor.bufferLog = &run.events;
  editor.fillNewBuffers = FillMarker;
  fault.Arm(editor);
  void* canvas = place(host, layer, canvasWidth, canvasHeight);
  fault.Disarm(editor);
  editor.bufferLog = nullptr;
  run.message = host.messages.text;
  host.messages.Clear();
  TakeSlot(editor, host.suites, canvas, run);
  editor.fillNewBuffers = -1;
  return run;
}

}  // namespace mirelle::testing
