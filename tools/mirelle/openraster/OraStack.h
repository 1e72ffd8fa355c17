// OpenRaster's stack.xml: read into its groups (nested stacks) and into a
// flat list of raster layers, and written from such a list. In stack.xml
// the first child of a stack is the top layer; here lists start with the
// bottom layer, as a Mirelle file does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mirelle/images/Png.h"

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

// A layer or a nested stack (a group) as stack.xml has it, its own
// attributes only; a layer's offset is on the canvas (its groups' added).
struct OraNode {
  bool group = false;
  std::string name;
  std::string source;  // of a layer
  int64_t x = 0;
  int64_t y = 0;
  double opacity = 1.0;
  bool visible = true;
  std::string compositeOp;        // as written; "" when absent
  std::string isolation;          // of a group: "isolate", "auto" or ""
  std::vector<OraNode> children;  // of a group, bottom first
};

struct OraStack {
  int32_t width = 0;
  int32_t height = 0;
  // Every raster layer, groups flattened in place: a group's offset,
  // visibility and opacity passed to its layers.
  std::vector<OraLayer> layers;  // bottom first
  OraNode root;                  // the root stack as a group
  // A MyPaint document's transfer function ("mypaint:eotf"), "" if none.
  std::string eotf;
  std::vector<std::string> warnings;
};

// False, with the reason in `error`, when the XML is not a stack this tool
// can take: missing or bad sizes, a canvas above `maxPixels` or with a side
// above ora::MaxSide, nesting deeper than ora::MaxStackDepth (checked before
// the XML parser runs), bad numbers. Numbers may have spaces around them.
// Elements of other sources (text, vector layers) are skipped with a
// warning, as Krita skips them.
bool ParseStack(const std::string& xml, OraStack& stack, std::string& error,
                int64_t maxPixels = MaxPngPixels);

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
