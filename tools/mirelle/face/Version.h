#pragma once

#include <string>

namespace mirelle::tool {

// The tool's version and, on Windows, that of the module's version resource.
std::string VersionText();

}  // namespace mirelle::tool
