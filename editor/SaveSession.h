// The editor's save sequence: Validate (5-8), Estimate (9-12), WritePrepare,
// WriteStart, each layer (WriteLayerStart, fill pixelData, WriteLayerContinue,
// WriteLayerFinish), WriteContinue, WriteFinish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"

namespace mirelle::editor {

// One 8-bit channel of the editor (a mask or a transparency), with its own
// bounds (bottom = rows, right = columns, as the module reads them).
struct SaveChannel {
  Rect32 bounds{0, 0, 0, 0};
  std::vector<uint8_t> bytes;  // bounds.bottom x bounds.right bytes
};

struct SaveLayer {
  std::string name = "Layer";  // UTF-8; handed over as UTF-16 layerName
  bool visible = true;
  uint8_t opacity = 255;
  uint32_t blendKey = 0x6E6F726D;  // "norm"
  bool skip = false;               // skipLayer
  bool skipEntry = false;          // the LayerEntry's skipEntry
  // width x height pixels, `planes` samples each, interleaved, samples of
  // depth / 8 bytes (16-bit: 0..32768; 32-bit: float 0..1), native order.
  std::vector<uint8_t> samples;
  bool hasMask = false;
  SaveChannel mask;
  bool hasTransparency = false;
  SaveChannel transparency;
};

struct SaveImage {
  int16_t mode = 3;  // the editor's image mode number; 3 = RGB
  int16_t depth = 8;
  int16_t planes = 4;
  int32_t transparencyPlane = 3;  // 0 = none
  int32_t width = 0;
  int32_t height = 0;
  std::vector<SaveLayer> layers;
  // Transparency of a document without layer entries (documentTransparency).
  bool useLayerEntries = true;
  bool hasDocumentTransparency = false;
  SaveChannel documentTransparency;
};

struct SaveOutcome {
  int16_t result = 0;
  int16_t failedSelector = 0;
  std::string message;
  int32_t estimatedBytes = 0;
};

SaveOutcome SaveImageTo(Editor& editor, EditorHandle file,
                        const SaveImage& image);
SaveOutcome SaveImageFile(Editor& editor, const std::string& path,
                          const SaveImage& image);

}  // namespace mirelle::editor
