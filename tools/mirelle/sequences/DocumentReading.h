// What the module's own reader makes of a file, without the open sequence:
// the code ReadStart runs (the file check, then the chunk walk that parses
// the description and keeps every layer's block compressed), called directly
// with our editor's call block and suites, so that the verdict on a file is
// the one the editor would get. No pixel block is expanded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "host/Protocol.h"
#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

struct ReadLayer {
  std::string name;  // UTF-8 of the name the editor would receive
  bool visible = true;
  uint8_t opacity = 255;  // as ReadLayerStart hands it over
  uint32_t blendKey = 0;  // the editor's key
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t compressedBytes = 0;  // 0: no block reached the layer
};

// The result is the editor's "file not found" (FileNotFound) when the file
// cannot be opened at all.
struct DocumentReading {
  // As the editor would see them: the first failing request (CheckFile or
  // ReadStart), its result and the module's message.
  int16_t result = 0;
  int16_t failedSelector = 0;
  std::string message;
  // What the reader had taken from the file when it finished or stopped.
  int32_t width = 0;
  int32_t height = 0;
  std::vector<ReadLayer> layers;
  BlendKeys keys;  // the keys of the editor that served the reading
};

// Reads the file at `path` with an editor of its own, made and released
// here. Everything the module took is released before it returns.
DocumentReading ReadDocumentFile(const std::string& path);

// Reads the open `file` with `editor`, which must be the current editor (the
// latest made); its suites serve the module, as its call block does.
DocumentReading ReadDocumentWith(editor::Editor& editor, EditorHandle file);

// The editor's keys for linear dodge and subtract (made by its stringToId).
BlendKeys EditorBlendKeys(editor::Editor& editor);

}  // namespace mirelle::tool
