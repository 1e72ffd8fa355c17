#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"

namespace mirelle::tool {

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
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
  err << "no subcommand\n";
  return ExitUsage;
}

}  // namespace mirelle::tool
