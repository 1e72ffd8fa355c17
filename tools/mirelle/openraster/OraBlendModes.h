// The blend modes as OpenRaster composite operations (stack.xml's
// composite-op). Subtract has no standard operation: Krita's name for it is
// written and read (README, "OpenRaster").
#pragma once

#include <optional>
#include <string>

#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/images/CompositeOps.h"

namespace mirelle::tool {

// The name of the mode's operation (below).
const char* CompositeOpName(BlendMode mode);
// Any operation OpenRaster names (W3C's blend modes and Porter-Duff
// operators as svg:*, Krita's subtract); nullopt for others.
std::optional<CompositeOperation> OperationFromCompositeOp(
    const std::string& op);

}  // namespace mirelle::tool
