// The layered document of one open or save sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/SuiteRegistry.h"

namespace mirelle {

struct LayerRecord {
  std::string name = "Layer";    // UTF-8
  char16_t* wideName = nullptr;  // buffer-suite block, owned by the Document
  bool visible = true;
  float alpha = 1.0f;
  // Opening: the editor's blend key. Saving: the file's blend code.
  int32_t blendMode = 0;
  void* block = nullptr;  // buffer-suite block: the layer's zlib stream
  int32_t blockSize = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

struct Document {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<LayerRecord> layers;
};

// Appends a copy; the copy shares (and from now on owns) the record's buffers.
void AppendLayer(Document& document, const LayerRecord& record);
// The record at `index`, or null when `index` is outside the list.
LayerRecord* LayerAt(Document& document, int32_t index);
const LayerRecord* LayerAt(const Document& document, int32_t index);
int32_t LayerCount(const Document& document);
// Smallest index above `after` with a non-empty rectangle, else the count.
int32_t NextFilledLayer(const Document& document, int32_t after);
// Releases every block and wide name once, then the list.
void DestroyDocument(Document& document, SuiteRegistry& suites);

// The scratch text of the conversion comes from the buffer suite.
std::string Utf16ToUtf8(SuiteRegistry& suites, const char16_t* text);
// A new buffer-suite block with the zero-terminated UTF-16 text, or null.
char16_t* Utf8ToUtf16(SuiteRegistry& suites, const char* text);

}  // namespace mirelle
