// The editor's open sequence: CheckFile, ReadPrepare, ReadStart, each layer
// (ReadLayerStart, ReadLayerContinue with pixelExchange, ReadLayerFinish),
// ReadContinue, ReadFinish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"

namespace mirelle::editor {

struct OpenedLayer {
  std::string name;  // UTF-8, from the module's UTF-16 layerName
  bool visible = true;
  uint8_t opacity = 255;
  uint32_t blendKey = 0;
  // width x height pixels of 4 bytes: transparency, red, green, blue.
  std::vector<uint8_t> pixels;
};

struct OpenedImage {
  int16_t result = 0;         // first non-zero result of the sequence
  int16_t failedSelector = 0; // the selector that gave it (0 = none)
  std::string message;        // the module's message, if any
  int32_t width = 0;
  int32_t height = 0;
  int16_t mode = 0;
  int16_t depth = 0;
  int16_t planes = 0;
  int32_t transparencyPlane = 0;
  std::vector<uint8_t> iccProfile;  // the profile handed over, if any
  std::vector<OpenedLayer> layers;
};

struct OpenOptions {
  bool checkFirst = true;       // run CheckFile (17) before the sequence
  bool wantProfile = true;      // iccProfileWanted
  bool keepImageSize = false;
};

// Runs the sequence on an open file; ReadFinish runs even after a failure.
OpenedImage OpenImage(Editor& editor, EditorHandle file,
                      const OpenOptions& options = {});
OpenedImage OpenImageFile(Editor& editor, const std::string& path,
                          const OpenOptions& options = {});
OpenedImage OpenImageBytes(Editor& editor, const std::vector<uint8_t>& bytes,
                           const OpenOptions& options = {});

}  // namespace mirelle::editor
