// The fixed messages the module records; any other text is a fault.
#pragma once

#include <string>

namespace mirelle::fuzz {

bool IsModuleMessage(const std::string& text);

}  // namespace mirelle::fuzz
