// OpenRaster's stack.xml: read into a flat list of raster layers, and
// written from one. In stack.xml the first child of a stack is the top
// layer; here the list starts with the bottom layer, as a Mirelle file does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

struct OraLayer {
  std::string name;
  std::string source;  // the entry of its PNG, "data/layer0.png"
  int64_t x = 0;
  int64_t y = 0;
  uint8_t opacity = 255;
  bool visible = true;
  std::string compositeOp;  // as written; "" when absent
};

struct OraStack {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<OraLayer> layers;  // bottom first
  std::vector<std::string> warnings;
};

// False, with the reason in `error`, when the XML is not a stack of raster
// layers this tool can take: missing or bad sizes, nesting deeper than
// ora::MaxStackDepth (checked before the XML parser runs), layers of other
// sources (text, vector), bad numbers. Nested stacks are flattened in place
// (their layers become layers of the image) with a warning.
bool ParseStack(const std::string& xml, OraStack& stack, std::string& error);

// stack.xml for `stack`'s layers. Layer names with characters XML cannot
// hold (control characters, bytes that are no UTF-8) get U+FFFD for them;
// `changedNames` counts them.
std::string WriteStack(const OraStack& stack, int* changedNames = nullptr);

// The opacity attribute for 0-255: the shortest six-decimal value at or
// above opacity / 255, so that readers which round and readers which
// truncate both get `opacity` back.
std::string OpacityText(uint8_t opacity);

// "" when every element of `xml` lies at most `maxDepth` deep; else why not.
std::string CheckXmlDepth(const std::string& xml, int maxDepth);

}  // namespace mirelle::tool
