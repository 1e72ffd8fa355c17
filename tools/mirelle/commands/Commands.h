// The subcommands; each returns the tool's exit status.
#pragma once

#include <iosfwd>

#include "tools/mirelle/commands/CommandLine.h"

namespace mirelle::tool {

// Gives the highest status among the files in `line.files`, and success for an empty list.
int RunInfo(const CommandLine& line, std::ostream& out, std::ostream& err);
// Writes its messages, the "wrote" lines too, to `err`; `out` stays unused.
int RunExport(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunFlatten(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunPack(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunOpen(const CommandLine& line, std::ostream& out, std::ostream& err);
// Reports to `out`, and fails also when the reopened sample differs or the module still holds
// buffers or handles.
int RunDemo(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunConvert(const CommandLine& line, std::ostream& out, std::ostream& err);
int RunThumbnail(const CommandLine& line, std::ostream& out, std::ostream& err);

// Dispatches to the subcommand of `line`.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace mirelle::tool
