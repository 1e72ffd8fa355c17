// The bash completion of the tool, made from the option table.
#pragma once

#include <string>

namespace mirelle::tool {

std::string BashCompletion();

}  // namespace mirelle::tool
