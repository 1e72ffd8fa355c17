/*
 * Keeps the ordered layer list and the raw editor buffers its records point to. Records are copied
 * with their pointers, so a buffer has one owner by convention, and DestroyDocument is where the
 * list's buffers go back to the suite. Walking with NextFilledLayer and passing its result to
 * LayerAt ends in null once no filled layer is left. The text conversions measure first, then
 * allocate from the suite and convert.
 */
#include "document/Document.h"

#include <climits>
#include <cstring>

#include "platform/Platform.h"

namespace mirelle {

void AppendLayer(Document& document, const LayerRecord& record) {
  // Growing the vector can move the records, so pointers obtained from LayerAt must not be kept
  // across this call.
  document.layers.push_back(record);
}

LayerRecord* LayerAt(Document& document, int32_t index) {
  if (index < 0 || index >= LayerCount(document)) return nullptr;
  return &document.layers[size_t(index)];
}

const LayerRecord* LayerAt(const Document& document, int32_t index) {
  if (index < 0 || index >= LayerCount(document)) return nullptr;
  return &document.layers[size_t(index)];
}

int32_t LayerCount(const Document& document) {
  return int32_t(document.layers.size());
}

int32_t NextFilledLayer(const Document& document, int32_t after) {
  const int32_t count = LayerCount(document);
  // An exhausted cursor stays put, and after + 1 below cannot overflow.
  if (after >= count) return after;
  for (int32_t i = after < -1 ? 0 : after + 1; i < count; ++i) {
    const LayerRecord& layer = document.layers[size_t(i)];
    if (layer.width > 0 && layer.height > 0) return i;
  }
  return count;
}

void DestroyDocument(Document& document, SuiteRegistry& suites) {
  for (LayerRecord& layer : document.layers) {
    if (layer.block != nullptr) {
      suites.DisposeBuffer(layer.block);
      layer.block = nullptr;
    }
    if (layer.wideName != nullptr) {
      suites.DisposeBuffer(layer.wideName);
      layer.wideName = nullptr;
    }
  }
  // Swapping with an empty vector also frees the storage, which clear() would keep.
  std::vector<LayerRecord>().swap(document.layers);
}

std::string Utf16ToUtf8(SuiteRegistry& suites, const char16_t* text) {
  if (text == nullptr) return std::string();
  size_t units = 0;
  while (text[units] != 0) ++units;
  if (units == 0 || units > size_t(INT_MAX)) return std::string();
  const int bytes = platform::Utf16ToUtf8(text, int(units), nullptr, 0);
  if (bytes <= 0) return std::string();
  // The scratch text comes from the editor, like every buffer the module
  // holds while converting.
  char* scratch = static_cast<char*>(suites.AllocateBuffer(bytes));
  if (scratch == nullptr) return std::string();
  const int written = platform::Utf16ToUtf8(text, int(units), scratch, bytes);
  std::string result(scratch, size_t(written > 0 ? written : 0));
  suites.DisposeBuffer(scratch);
  return result;
}

char16_t* Utf8ToUtf16(SuiteRegistry& suites, const char* text) {
  // Null is treated as empty text and still yields a block, holding just the terminator.
  const size_t bytes = text == nullptr ? 0 : std::strlen(text);
  if (bytes > size_t(INT_MAX)) return nullptr;
  const int units =
      bytes == 0 ? 0 : platform::Utf8ToUtf16(text, int(bytes), nullptr, 0);
  if (units < 0) return nullptr;
  // Two bytes a unit plus the terminator: 3 units need 8 bytes. 64-bit arithmetic keeps large
  // counts from overflowing.
  const int64_t size = 2 * int64_t(units) + 2;
  auto* wide = static_cast<char16_t*>(suites.AllocateBuffer64(size));
  if (wide == nullptr) return nullptr;
  std::memset(wide, 0, size_t(size));
  if (units > 0) platform::Utf8ToUtf16(text, int(bytes), wide, units);
  return wide;
}

}  // namespace mirelle
