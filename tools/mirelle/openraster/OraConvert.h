// The two directions of `convert`: a Mirelle file through the module's open
// sequence into an OpenRaster archive, and an OpenRaster archive through
// the module's save sequence into a Mirelle file.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {

struct Conversion {
  std::string input;
  std::string output;
  bool replace = false;  // an existing output may be replaced
  int64_t maxPixels = DefaultMaxPixels;
  int64_t maxWork = DefaultMaxWork;  // layers (or entries) times their pixels
  bool quiet = false;                // no "wrote" line, no warnings
  ProgressWanted progress;           // the progress line on standard error
  std::ostream* standardOutput = nullptr;  // where an output of "-" goes
  // .ora to .mirl: every layer kept (groups flattened in place, operations
  // a Mirelle file cannot hold drawn as normal) instead of the look.
  bool keepLayers = false;
};

int ConvertMirlToOra(const Conversion& job, std::ostream& err);
// `probe`, when given, hears the bytes of decoded layers held at once.
int ConvertOraToMirl(
    const Conversion& job, std::ostream& err,
    const std::function<void(int64_t heldBytes)>& probe = nullptr);

}  // namespace mirelle::tool
