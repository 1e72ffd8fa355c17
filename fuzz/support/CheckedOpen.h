// The editor's open sequence driven request by request, checking after
// every request what the module must never do: a message that is not one of
// its own, an exception, a canvas of another size than the image, and,
// after ReadFinish, any buffer, handle or suite still held.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"

namespace mirelle::fuzz {

struct OpenCheckOptions {
  bool keepPixels = false;
  // Canvases fetched per open, in bytes: layers beyond it are not asked for
  // (a file of thousands of large layers is legitimate but slow to fuzz).
  int64_t canvasBudget = int64_t(256) << 20;
};

struct CheckedLayer {
  std::u16string name;
  bool hasName = false;
  bool visible = true;
  uint8_t opacity = 0;
  uint32_t blendKey = 0;
  std::vector<uint8_t> pixels;  // kept only with keepPixels
};

struct CheckedOpen {
  int16_t checkResult = 0;     // CheckFile
  int16_t result = 0;          // first non-zero result after CheckFile
  int16_t failedSelector = 0;  // its selector
  std::string message;         // its message
  int32_t width = 0;
  int32_t height = 0;
  int32_t layerCount = 0;
  std::vector<CheckedLayer> layers;
};

// Runs CheckFile, ReadPrepare, ReadStart, the layer requests, ReadContinue
// and ReadFinish on `file`; aborts on a fault. The editor should have a
// buffer limit (SetBufferLimit) so that huge declared sizes are refused.
CheckedOpen RunCheckedOpen(editor::Editor& editor, EditorHandle file,
                           const OpenCheckOptions& options = {});

// One request with the checks common to every request: no exception, and a
// message only of the module's own, always together with ErrorTextSet.
int16_t CheckedCall(editor::Editor& editor, int16_t selector);

// Nothing left live: buffers, handles, suites, and no fault of the module's
// use of the editor's services.
void CheckNothingLive(const editor::Editor& editor, const char* after);

}  // namespace mirelle::fuzz
