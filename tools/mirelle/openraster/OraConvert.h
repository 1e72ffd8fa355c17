// The two directions of `convert`: a Mirelle file through the module's open
// sequence into an OpenRaster archive, and an OpenRaster archive through
// the module's save sequence into a Mirelle file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {

struct Conversion {
  std::string input;
  std::string output;
  bool replace = false;  // an existing output may be replaced
  int64_t maxPixels = DefaultMaxPixels;
  int64_t maxWork = DefaultMaxWork;  // layers (or entries) times their pixels
  bool quiet = false;                      // no "wrote" line, no warnings
  bool showProgress = false;               // a progress line on standard error
  std::ostream* standardOutput = nullptr;  // where an output of "-" goes
};

int ConvertMirlToOra(const Conversion& job, std::ostream& err);
int ConvertOraToMirl(const Conversion& job, std::ostream& err);

}  // namespace mirelle::tool
