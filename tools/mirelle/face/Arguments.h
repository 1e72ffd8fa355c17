// The command line of the mirelle tool.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/mirelle/commands/CommandLine.h"

namespace mirelle::tool {

struct ParsedArguments {
  bool proceed = false;  // false: help, version or an error was printed
  int exitCode = 0;
  bool versionShown = false;  // the version was printed
  CommandLine commandLine;
};

// `args` without the program name. Help and the version go to `out`, usage
// errors to `err` (exit status 2).
ParsedArguments ParseArguments(const std::vector<std::string>& args,
                               std::ostream& out, std::ostream& err);

}  // namespace mirelle::tool
