// The parsed command line: what the subcommands read of it. The face fills
// it in (face/Arguments.h); each subcommand hands the wings below only what
// they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {

enum class Subcommand {
  None,
  Info,
  Open,
  Export,
  Flatten,
  Pack,
  Demo,
  Convert,
  Thumbnail,
};

struct CommandLine {
  Subcommand subcommand = Subcommand::None;
  std::string input;                // export, flatten: the file; info, open:
                                    // the first of `files`
  std::vector<std::string> files;   // info, open: every file, in order
  std::string output;               // export: DIR; flatten, pack, demo: file
  std::vector<std::string> inputs;  // pack: the PNG files
  bool json = false;                // info, open: JSON Lines
  bool force = false;               // export, flatten, pack: replace outputs
  bool keepLayers = false;          // convert .ora: every layer, not the look
  int layer = -1;                   // export: only this layer (-1 = all)
  // pack: one per input, in input order; missing ones take defaults.
  std::vector<std::string> names;
  std::vector<int> opacities;
  std::vector<std::string> blends;
  std::vector<int> hidden;  // indexes of the inputs that become hidden
  int size = 256;           // thumbnail: the longest side at most
  bool quiet = false;       // nothing but errors
  bool verbose = false;     // every progress step as a line, with timings
  // open, export, flatten, pack: larger canvases are refused before work.
  int64_t maxPixels = DefaultMaxPixels;
  // The same and pack: files whose layers sum to more pixels are refused
  // before work.
  int64_t maxWork = DefaultMaxWork;
  // Set by main(), not by the arguments: standard error is a terminal, so
  // that a progress line may be shown there.
  bool errorIsTerminal = false;
  bool outputIsTerminal = false;  // the same for standard output
};

// The progress line as the command line asks for it: on a terminal unless
// --quiet, every step with --verbose.
inline ProgressWanted ProgressWantedBy(const CommandLine& line) {
  return {line.errorIsTerminal && !line.quiet, line.verbose && !line.quiet};
}

}  // namespace mirelle::tool
