// The mirelle tool as main() runs it, in this process: a command line in,
// the exit status and both streams out.
#pragma once

#include <algorithm>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/JsonReports.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/files/InputFile.h"

namespace mirelle::testing {

struct ToolOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The tool on `args`, with `input` as its standard input (never the test
// program's own) and standard output a terminal when `terminal` says so.
// Every JSON report it prints must match the schema.
inline ToolOutcome RunTool(const std::vector<std::string>& args,
                           const std::string& input = "",
                           bool terminal = false) {
  std::istringstream in(input);
  tool::SetStandardInput(&in);
  std::ostringstream out, err;
  ToolOutcome outcome;
  tool::ParsedArguments parsed = tool::ParseArguments(args, out, err);
  parsed.commandLine.outputIsTerminal = terminal;
  outcome.status = parsed.proceed
                       ? tool::RunCommand(parsed.commandLine, out, err)
                       : parsed.exitCode;
  tool::SetStandardInput(nullptr);
  outcome.out = out.str();
  outcome.err = err.str();
  if (std::find(args.begin(), args.end(), "--json") != args.end()) {
    ExpectReportsMatchTheSchema(outcome.out);
  }
  return outcome;
}

}  // namespace mirelle::testing
