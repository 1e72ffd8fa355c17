#include <cctype>
#include <filesystem>
#include <ostream>

#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/openraster/OraConvert.h"

namespace mirelle::tool {
namespace {

std::string Extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (char& c : extension) {
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

}  // namespace

int RunConvert(const CommandLine& line, std::ostream& /*out*/,
               std::ostream& err) {
  const std::string from = Extension(line.input);
  const std::string to = Extension(line.output);
  Conversion job;
  job.input = line.input;
  job.output = line.output;
  job.replace = line.force;
  job.maxPixels = line.maxPixels;
  job.quiet = line.quiet;
  job.keepLayers = line.keepLayers;
  job.showProgress = line.errorIsTerminal && !line.quiet;
  if (from == ".mirl" && to == ".ora") return ConvertMirlToOra(job, err);
  if (from == ".ora" && to == ".mirl") return ConvertOraToMirl(job, err);
  err << "mirelle: convert: cannot convert " << line.input << " to "
      << line.output
      << ": the extensions must be .mirl and .ora, one each way\n";
  return ExitUsage;
}

}  // namespace mirelle::tool
