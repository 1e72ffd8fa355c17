/*
 * Hands a parsed command line to the function of its subcommand and returns that function's exit
 * status. Standard exceptions that escape a subcommand become one line on `err` and ExitRefused.
 */
#include <exception>
#include <new>
#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"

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
    // None leaves the switch and ends, like a value outside the enumeration, in the usage error
    // below.
    case Subcommand::None:
      break;
  }
  err << "mirelle: no subcommand\n";
  return ExitUsage;
}

}  // namespace

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // Every subcommand ends here, also when memory runs out: the outputs it
  // was making are discarded as their owners unwind.
  try {
    return Dispatch(line, out, err);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must stay first or the general one
    // would take it.
    err << "mirelle: out of memory\n";
  } catch (const std::exception& error) {
    err << "mirelle: " << error.what() << "\n";
  }
  return ExitRefused;
}

}  // namespace mirelle::tool
