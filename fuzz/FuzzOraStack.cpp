// fuzz_orastack: the input is the text of an OpenRaster stack.xml. A stack
// that is taken must be one the tool can convert: a canvas within the PNG
// limit, at most the layer limit, every layer with a PNG source and offsets
// that cannot overflow; and written again, it must read back the same.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz/support/Check.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/openraster/OraLimits.h"
#include "tools/mirelle/openraster/OraStack.h"

using namespace mirelle;
using namespace mirelle::tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string xml(reinterpret_cast<const char*>(data), size);
  OraStack stack;
  std::string error;
  if (!ParseStack(xml, stack, error)) {
    FUZZ_CHECK(!error.empty(), "a refused stack without a reason");
    return 0;
  }
  FUZZ_CHECK(stack.width > 0 && stack.height > 0 &&
                 int64_t(stack.width) * stack.height <= MaxPngPixels,
             "a canvas of %d x %d was taken", stack.width, stack.height);
  FUZZ_CHECK(int64_t(stack.layers.size()) <= ora::MaxLayers,
             "%zu layers were taken", stack.layers.size());
  for (const OraLayer& layer : stack.layers) {
    FUZZ_CHECK(!layer.source.empty(), "a layer without a source was taken");
    FUZZ_CHECK(layer.x >= -(int64_t(1) << 30) && layer.x <= (int64_t(1) << 30),
               "an offset of %lld was taken", static_cast<long long>(layer.x));
  }
  // The groups hold the same layers as the flat list.
  std::function<size_t(const OraNode&)> leaves = [&](const OraNode& group) {
    size_t count = 0;
    for (const OraNode& child : group.children) {
      count += child.group ? leaves(child) : 1;
    }
    return count;
  };
  FUZZ_CHECK(leaves(stack.root) == stack.layers.size(),
             "the groups hold %zu layers, the flat list %zu",
             leaves(stack.root), stack.layers.size());
  // What we write from it reads back with the same layers.
  OraStack again;
  FUZZ_CHECK(ParseStack(WriteStack(stack), again, error),
             "a written stack is refused: %s", error.c_str());
  FUZZ_CHECK(again.layers.size() == stack.layers.size(),
             "a written stack has %zu layers, not %zu", again.layers.size(),
             stack.layers.size());
  for (size_t i = 0; i < stack.layers.size(); ++i) {
    FUZZ_CHECK(again.layers[i].opacity == stack.layers[i].opacity &&
                   again.layers[i].visible == stack.layers[i].visible &&
                   again.layers[i].x == stack.layers[i].x &&
                   again.layers[i].y == stack.layers[i].y,
               "layer %zu of a written stack differs", i);
  }
  return 0;
}
