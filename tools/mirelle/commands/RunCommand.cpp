#include <exception>
#include <new>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/OutputFile.h"

namespace mirelle::tool {
namespace {

int Dispatch(const CommandLine& line, std::ostream& out, std::ostream& err) {
  switch (line.subcommand) {
    case Subcommand::Info:
      return RunInfo(line, out, err);
    case Subcommand::Export:
      return RunExport(line, out, err);
    case Subcommand::Flatten:
      return RunFlatten(line, out, err);
    case Subcommand::Pack:
      return RunPack(line, out, err);
    case Subcommand::Open:
      return RunOpen(line, out, err);
    case Subcommand::Demo:
      return RunDemo(line, out, err);
    case Subcommand::Convert:
      return RunConvert(line, out, err);
    case Subcommand::Thumbnail:
      return RunThumbnail(line, out, err);
    case Subcommand::None:
      break;
  }
  err << "mirelle: no subcommand\n";
  return ExitUsage;
}

// "-" and inputs that are not regular files (pipes, /dev/stdin) are read
// whole first, so that every subcommand can read them by name; info and
// open do this file by file, convert once it knows the direction. ExitSuccess,
// or ExitRefused with the reason.
int ResolveInputs(CommandLine& line, std::ostream& err) {
  std::vector<std::string*> inputs;
  switch (line.subcommand) {
    case Subcommand::Export:
    case Subcommand::Flatten:
    case Subcommand::Thumbnail:
      inputs.push_back(&line.input);
      break;
    case Subcommand::Pack:
      for (std::string& input : line.inputs) inputs.push_back(&input);
      break;
    default:
      break;
  }
  for (std::string* input : inputs) {
    std::string error;
    const std::string argument = *input;
    if (!ReadableName(argument, *input, error)) {
      err << "mirelle: " << error << "\n";
      return ExitRefused;
    }
  }
  return ExitSuccess;
}

// Binary data is not sent to a terminal unless asked for with --force.
bool RefusesTerminalOutput(const CommandLine& line) {
  const bool binary = line.subcommand == Subcommand::Flatten ||
                      line.subcommand == Subcommand::Pack ||
                      line.subcommand == Subcommand::Thumbnail ||
                      line.subcommand == Subcommand::Convert;
  return binary && line.output == StandardOutputName && line.outputIsTerminal &&
         !line.force;
}

// The file target of the subcommands that write one, checked before any
// work: one that is not a regular file (or a link to one), or that exists
// without --force, is refused now rather than after the work. ExitSuccess,
// or ExitCannotWrite with the reason.
int CheckFileTarget(const CommandLine& line, std::ostream& err) {
  bool replace = line.force;
  switch (line.subcommand) {
    case Subcommand::Flatten:
    case Subcommand::Pack:
    case Subcommand::Thumbnail:
    case Subcommand::Convert:
    case Subcommand::Demo:
      break;
    default:
      return ExitSuccess;
  }
  std::string problem;
  if (CheckOutputTarget(line.output, replace, problem) !=
      WriteStatus::Written) {
    err << "mirelle: " << problem << "\n";
    return ExitCannotWrite;
  }
  return ExitSuccess;
}

}  // namespace

int RunCommand(const CommandLine& given, std::ostream& out, std::ostream& err) {
  // Every subcommand ends here, also when memory runs out: the outputs it
  // was making are discarded as their owners unwind.
  try {
    if (RefusesTerminalOutput(given)) {
      err << "mirelle: standard output is a terminal: not writing the "
             "image there (redirect it, or use --force)\n";
      return ExitCannotWrite;
    }
    if (const int status = CheckFileTarget(given, err)) return status;
    CommandLine line = given;
    if (const int status = ResolveInputs(line, err)) return status;
    return Dispatch(line, out, err);
  } catch (const std::bad_alloc&) {
    err << "mirelle: out of memory\n";
  } catch (const std::exception& error) {
    err << "mirelle: " << error.what() << "\n";
  }
  return ExitRefused;
}

}  // namespace mirelle::tool
