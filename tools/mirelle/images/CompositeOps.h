// Every operation an OpenRaster stack may name, as W3C "Compositing and
// Blending Level 1" defines them: the separable and non-separable blend
// modes composited source-over, and the Porter-Duff operators without
// blending. Colours are straight (not multiplied by transparency), 0..1.
#pragma once

#include <optional>
#include <string>

#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

enum class CompositeOperation {
  // Blend modes, composited source-over.
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  HardLight,
  SoftLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
  LinearDodge,  // min(1, b + s): what Krita draws for svg:plus
  Subtract,     // max(0, b - s)
  // Porter-Duff operators.
  Clear,
  Copy,
  Destination,
  DestinationOver,
  SourceIn,
  DestinationIn,
  SourceOut,
  DestinationOut,
  SourceAtop,
  DestinationAtop,
  Xor,
  Plus,  // Porter-Duff "lighter": both added, transparency too
};

// The operation of one of the file's nine blend modes.
CompositeOperation OperationOf(BlendMode mode);
// The blend mode that stores `operation`, if one does.
std::optional<BlendMode> StoredBlendMode(CompositeOperation operation);

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

// `source` (its transparency already scaled by its opacity) composited onto
// `backdrop` by `operation`; both straight, 0..1.
Rgba CompositePixel(CompositeOperation operation, const Rgba& backdrop,
                    const Rgba& source);

}  // namespace mirelle::tool
