// The two directions of `convert`: a Mirelle file through the module's open
// sequence into an OpenRaster archive, and an OpenRaster archive through
// the module's save sequence into a Mirelle file.
#pragma once

#include <iosfwd>

#include "tools/mirelle/Arguments.h"

namespace mirelle::tool {

int ConvertMirlToOra(const CommandLine& line, std::ostream& out,
                     std::ostream& err);
int ConvertOraToMirl(const CommandLine& line, std::ostream& out,
                     std::ostream& err);

}  // namespace mirelle::tool
