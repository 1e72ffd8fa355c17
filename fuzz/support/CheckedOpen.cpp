/*
 * Plays the editor's side of opening a file and aborts at the first broken rule. RunCheckedOpen
 * sends the requests in order through CheckedCall, which checks what holds for any request, while
 * Remember keeps the first refusal. Both sides share the editor's HostCallBlock: fields set before
 * a request are its input, and fields read after it are the answer. Pixels arrive through a
 * callback during ReadLayerContinue, where CheckExchange compares them with the image size from
 * ReadStart. A refusal by the module is a normal outcome and is returned, not treated as a fault.
 */
#include "fuzz/support/CheckedOpen.h"

#include <cstdint>
#include <cstring>

#include "fuzz/support/Check.h"
#include "fuzz/support/ModuleMessages.h"
#include "host/Protocol.h"

namespace mirelle::fuzz {
namespace {

// width x height x 4 for sides of up to 2^31 - 1, saturated instead of
// overflowing 64 bits (an image can declare that much; its canvas is then
// refused).
int64_t CanvasBytes(int64_t width, int64_t height) {
  // The product of two such sides stays below 2^62, so only the multiplication by 4 can overflow.
  // 65536 x 65536 gives 2^34 bytes, while two sides of 2^31 - 1 give INT64_MAX.
  const int64_t pixels = width * height;
  return pixels > INT64_MAX / 4 ? INT64_MAX : pixels * 4;
}

std::u16string CopyName(const char16_t* name) {
  std::u16string text;
  if (name == nullptr) return text;
  // The module keeps the name in a buffer of ours: never read past it.
  for (size_t i = 0; name[i] != 0; ++i) text.push_back(name[i]);
  return text;
}

// What the editor checks when the module hands over a layer's pixels.
void CheckExchange(const editor::Editor& editor, const HostCallBlock& block,
                   int64_t width, int64_t height, CheckedLayer* keep) {
  const int64_t bytes = CanvasBytes(width, height);
  FUZZ_CHECK(block.pixelData != nullptr, "pixelExchange without pixels");
  const int64_t granted = editor.BufferSize(block.pixelData);
  FUZZ_CHECK(granted == bytes,
             "exchanged canvas of %lld bytes for an image of %lld x %lld",
             (long long)granted, (long long)width, (long long)height);
  FUZZ_CHECK(block.rect32Top == 0 && block.rect32Left == 0 &&
                 block.rect32Bottom == height && block.rect32Right == width,
             "exchanged area %d,%d,%d,%d for an image of %lld x %lld",
             block.rect32Top, block.rect32Left, block.rect32Bottom,
             block.rect32Right, (long long)width, (long long)height);
  FUZZ_CHECK(block.rowBytes == width * 4 && block.colBytes == 4 &&
                 block.planeBytes == 1,
             "exchange layout rowBytes %d colBytes %d planeBytes %d",
             block.rowBytes, block.colBytes, block.planeBytes);
  // Plane 3, the transparency, comes first in the map, followed by the three colour planes.
  FUZZ_CHECK(block.planeMap[0] == 3 && block.planeMap[1] == 0 &&
                 block.planeMap[2] == 1 && block.planeMap[3] == 2,
             "exchange plane map %d %d %d %d", block.planeMap[0],
             block.planeMap[1], block.planeMap[2], block.planeMap[3]);
  // Touch every byte, as the editor does: the sanitizers see a short canvas.
  const auto* pixels = static_cast<const uint8_t*>(block.pixelData);
  // Copying reads the whole canvas. Otherwise every 61st byte and the last one are read, which
  // still reaches the far end; volatile keeps the compiler from dropping the reads. A canvas of 0
  // bytes has no last byte.
  if (keep != nullptr) {
    keep->pixels.assign(pixels, pixels + bytes);
  } else {
    volatile uint8_t sum = 0;
    for (int64_t i = 0; i < bytes; i += 61) sum += pixels[i];
    if (bytes > 0) sum += pixels[bytes - 1];
    (void)sum;
  }
}

// The first failure wins, and later ones do not replace it. It has to be called right after its
// request, since the text comes from LastMessage.
void Remember(CheckedOpen& open, int16_t selector, int16_t result,
              const editor::Editor& editor) {
  if (result == 0 || open.result != 0) return;
  open.result = result;
  open.failedSelector = selector;
  open.message = editor.LastMessage();
}

}  // namespace

int16_t CheckedCall(editor::Editor& editor, int16_t selector) {
  const int16_t result = editor.Call(selector);
  FUZZ_CHECK(!editor.LastCallThrew(), "selector %d let an exception escape",
             selector);
  const std::string message = editor.LastMessage();
  FUZZ_CHECK(message.empty() || IsModuleMessage(message),
             "selector %d delivered a foreign message \"%s\"", selector,
             message.c_str());
  // Checks both directions: ErrorTextSet needs a message, and any other result must come without
  // one.
  FUZZ_CHECK(message.empty() == (result != ErrorTextSet),
             "selector %d: result %d with message \"%s\"", selector, result,
             message.c_str());
  return result;
}

void CheckNothingLive(const editor::Editor& editor, const char* after) {
  FUZZ_CHECK(editor.LiveBuffers() == 0, "%lld buffers live after %s",
             (long long)editor.LiveBuffers(), after);
  FUZZ_CHECK(editor.LiveHandles() == 0, "%lld handles live after %s",
             (long long)editor.LiveHandles(), after);
  FUZZ_CHECK(editor.SuitesHeld() == 0, "%lld suites held after %s",
             (long long)editor.SuitesHeld(), after);
  const editor::Faults& faults = editor.SeenFaults();
  FUZZ_CHECK(faults.foreignDisposals == 0 && faults.nullDisposals == 0 &&
                 faults.releasesUnheld == 0,
             "service faults after %s: %d foreign, %d null disposals, %d "
             "unheld releases",
             after, faults.foreignDisposals, faults.nullDisposals,
             faults.releasesUnheld);
}

CheckedOpen RunCheckedOpen(editor::Editor& editor, EditorHandle file,
                           const OpenCheckOptions& options) {
  CheckedOpen open;
  HostCallBlock& block = editor.Block();
  block.fileHandle = file;
  block.iccProfileWanted = 1;
  // Cleared so that a handle found after ReadFinish can only come from this open.
  block.iccProfileHandle = nullptr;
  block.pixelData = nullptr;

  open.checkResult = CheckedCall(editor, CheckFile);
  FUZZ_CHECK(open.checkResult == NoError || open.checkResult == BadFile ||
                 open.checkResult == ErrorTextSet,
             "CheckFile answered %d", open.checkResult);
  CheckNothingLive(editor, "CheckFile");

  // ReadStart checks the file again: it runs even when CheckFile refused.
  Remember(open, ReadPrepare, CheckedCall(editor, ReadPrepare), editor);
  const int16_t started = CheckedCall(editor, ReadStart);
  Remember(open, ReadStart, started, editor);
  if (started == NoError) {
    FUZZ_CHECK(open.checkResult == NoError,
               "ReadStart read a file that CheckFile refused");
    open.width = block.imageWidth;
    open.height = block.imageHeight;
    // ReadStart returns the number of layers in layerIndex. The loop reuses that field as the
    // index it asks for, so the count must be saved first.
    open.layerCount = block.layerIndex;
    FUZZ_CHECK(block.imageMode == 3 && block.depth == 8 && block.planes == 4 &&
                   block.transparencyPlane == 3,
               "image described as mode %d depth %d planes %d transparency %d",
               block.imageMode, block.depth, block.planes,
               block.transparencyPlane);
    FUZZ_CHECK(open.width >= 0 && open.height >= 0 && open.layerCount >= 0,
               "image of %d x %d with %d layers", open.width, open.height,
               open.layerCount);
    const int64_t canvasBytes = CanvasBytes(open.width, open.height);
    int64_t fetched = 0;
    for (int32_t i = 0; i < open.layerCount; ++i) {
      // The budget is tested before a canvas is added, so the layer that crosses it is still
      // fetched: with 256 MiB and canvases of 100 MiB, three layers are read.
      if (fetched > options.canvasBudget) break;
      fetched =
          canvasBytes > INT64_MAX - fetched ? INT64_MAX : fetched + canvasBytes;
      CheckedLayer layer;
      block.layerIndex = i;
      int16_t result = CheckedCall(editor, ReadLayerStart);
      Remember(open, ReadLayerStart, result, editor);
      layer.hasName = block.layerName != nullptr;
      layer.name = CopyName(block.layerName);
      layer.visible = block.layerVisible != 0;
      FUZZ_CHECK(block.layerVisible <= 1, "layerVisible %d",
                 block.layerVisible);
      layer.opacity = block.layerOpacity;
      layer.blendKey = block.layerBlendKey;
      bool exchanged = false;
      // The callback holds references to this iteration's locals, so it is set anew for each layer
      // and cleared before they go out of scope.
      editor.onPixelExchange = [&](HostCallBlock& b) -> int16_t {
        FUZZ_CHECK(!exchanged, "two exchanges in one ReadLayerContinue");
        exchanged = true;
        CheckExchange(editor, b, open.width, open.height,
                      options.keepPixels ? &layer : nullptr);
        return 0;
      };
      // A refused ReadLayerStart skips the pixels, but ReadLayerFinish below still runs.
      if (result == NoError) {
        result = CheckedCall(editor, ReadLayerContinue);
        Remember(open, ReadLayerContinue, result, editor);
        FUZZ_CHECK(result != NoError || exchanged,
                   "ReadLayerContinue succeeded without an exchange");
      }
      editor.onPixelExchange = nullptr;
      Remember(open, ReadLayerFinish, CheckedCall(editor, ReadLayerFinish),
               editor);
      FUZZ_CHECK(block.pixelData == nullptr,
                 "pixelData still set after ReadLayerFinish");
      // The failed layer is not stored, so layers can be shorter than layerCount. ReadContinue and
      // ReadFinish still follow.
      if (result != NoError) break;  // the editor abandons the open
      open.layers.push_back(std::move(layer));
    }
    Remember(open, ReadContinue, CheckedCall(editor, ReadContinue), editor);
  }
  // Sent even when ReadStart refused the file, and it must succeed in that case too.
  const int16_t finished = CheckedCall(editor, ReadFinish);
  FUZZ_CHECK(finished == NoError, "ReadFinish answered %d", finished);

  // Must come before the last check, which would count the profile as a live handle.
  if (block.iccProfileHandle != nullptr) {
    editor.DisposeHandle(block.iccProfileHandle);  // the editor owns it
    block.iccProfileHandle = nullptr;
  }
  CheckNothingLive(editor, "ReadFinish");
  return open;
}

}  // namespace mirelle::fuzz
