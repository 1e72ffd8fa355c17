/*
 * Converts between .mirl and .ora, in the direction the two names give. RunConvert first settles
 * the kind of each side, then makes sure the input can be read, and last fills a Conversion and
 * returns the status of ConvertMirlToOra or ConvertOraToMirl. A pair that is not one of each kind
 * ends as a usage error before a job is made.
 */
#include <cstring>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/ExtensionWarning.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/openraster/OraConvert.h"

namespace mirelle::tool {
namespace {

// The input's kind when its name does not tell (standard input, a pipe):
// from its first bytes.
std::string ExtensionFromContent(const std::string& path) {
  InputStream in(path);
  char head[4] = {};
  in.read(head, sizeof head);
  // gcount() keeps an input shorter than four bytes from matching; it gets no kind, and RunConvert
  // refuses it.
  if (in.gcount() == 4 && std::memcmp(head, "KNVS", 4) == 0) return ".mirl";
  if (in.gcount() == 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) {
    return ".ora";
  }
  return "";
}

std::string Other(const std::string& extension) {
  return extension == ".mirl" ? ".ora" : extension == ".ora" ? ".mirl" : "";
}

}  // namespace

int RunConvert(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // "-" on either side takes its kind from the other side, an input of "-"
  // or a pipe also from its first bytes.
  std::string input = line.input, error;
  std::string from = LowerExtension(line.input);
  std::string to = line.output == StandardOutputName
                       ? std::string()
                       : LowerExtension(line.output);
  const auto readInput = [&] {
    if (ReadableName(line.input, input, error)) return true;
    err << "mirelle: " << error << "\n";
    return false;
  };
  if (from.empty()) {
    if (!readInput()) return ExitRefused;
    // The output's name wins over the content: for "-" to "out.ora" the input counts as .mirl, and
    // its first bytes are not looked at here.
    from = Other(to).empty() ? ExtensionFromContent(input) : Other(to);
  }
  if (to.empty() && line.output == StandardOutputName) to = Other(from);
  const bool known =
      (from == ".mirl" && to == ".ora") || (from == ".ora" && to == ".mirl");
  if (!known) {
    err << "mirelle: convert: cannot convert " << ShownPath(line.input)
        << " to " << ShownOutput(line.output)
        << ": the extensions must be .mirl and .ora, one each way\n";
    return ExitUsage;
  }
  // An input with an extension is checked only here, after the usage error. Where readInput has
  // already put another path in `input`, it is not run again.
  if (input == line.input && !readInput()) return ExitRefused;
  Conversion job;
  job.input = input;
  job.output = line.output;
  job.replace = line.force;
  job.maxPixels = line.maxPixels;
  job.maxWork = line.maxWork;
  job.quiet = line.quiet;
  job.keepLayers = line.keepLayers;
  job.progress = ProgressWantedBy(line);
  job.standardOutput = &out;
  return from == ".mirl" ? ConvertMirlToOra(job, err)
                         : ConvertOraToMirl(job, err);
}

}  // namespace mirelle::tool
