// The man page, mirelle(1), made from the option table.
#pragma once

#include <string>

namespace mirelle::tool {

// The page in roff, every source line at most 80 columns.
std::string ManPageText(const std::string& version);

}  // namespace mirelle::tool
