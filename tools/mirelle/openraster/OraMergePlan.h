// Which layers a Mirelle file gets from an OpenRaster stack. A Mirelle file
// holds one flat list of layers, each with one of nine blend modes; what it
// cannot hold is merged, as few layers as keep the look:
// - a group is isolated (OpenRaster: isolation="isolate", an opacity below
//   1 or an operation other than svg:src-over) becomes one layer, its
//   composite, with its name, visibility, opacity and operation; any other
//   group passes through: its layers become layers of the image;
// - a layer (or isolated group) with an operation no blend mode stores is
//   merged with all that lies beneath it in its stack, so that it is drawn
//   onto its real backdrop.
// With keepLayers every layer is kept instead, groups flattened in place
// and such operations drawn as normal, with a warning per change of look.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/images/CompositeOps.h"
#include "tools/mirelle/openraster/OraStack.h"

namespace mirelle::tool {

using WarningSink = std::function<void(const std::string& warning)>;

struct PlannedLayer {
  std::string name;
  bool visible = true;
  uint8_t opacity = 255;
  BlendMode mode = BlendMode::Normal;
  // The pixels: one source layer taken as it is (its PNG `source` at x, y),
  // or, when `composite`, the composite of `parts` (bottom first, each by
  // its own visibility, opacity and operation, groups by their own
  // isolation) over transparency.
  bool composite = false;
  std::string source;
  int64_t x = 0;
  int64_t y = 0;
  std::vector<const OraNode*> parts;
};

// A group is isolated as OpenRaster defines it.
bool IsIsolated(const OraNode& group);

// The operation a layer or group is drawn with; an unknown one is normal,
// with a warning through `warn`.
CompositeOperation NodeOperation(const OraNode& node, const WarningSink& warn);

// The layers of the Mirelle file for `stack`, bottom first; each merge and
// each change of look named through `warn`.
std::vector<PlannedLayer> PlanLayers(const OraStack& stack, bool keepLayers,
                                     const WarningSink& warn);

}  // namespace mirelle::tool
