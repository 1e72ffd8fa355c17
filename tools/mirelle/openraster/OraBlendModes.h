// The blend modes as OpenRaster composite operations (stack.xml's
// composite-op). Subtract has no standard operation: Krita's name for it is
// written and read (README, "OpenRaster").
#pragma once

#include <optional>
#include <string>

#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

const char* CompositeOpName(BlendMode mode);
// nullopt for an operation none of the modes has.
std::optional<BlendMode> BlendModeFromCompositeOp(const std::string& op);

}  // namespace mirelle::tool
