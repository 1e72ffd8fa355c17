#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/InputFile.h"
#include "tools/mirelle/ModuleSession.h"
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

int RunInfo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::vector<uint8_t> bytes;
  if (!ReadInputFile(line.input, bytes)) {
    err << "mirelle: cannot read " << line.input << "\n";
    return ExitRefused;
  }
  ModuleSession session;
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  FileReport report;
  report.path = line.input;
  report.fileBytes = int64_t(bytes.size());
  report.chunks = ListChunks(bytes);
  report.keys = session.Keys();
  report.image = editor::OpenImageFile(session.Editor(), line.input);

  if (line.json) {
    out << ReportJson(report).dump(
               2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
        << "\n";
  } else {
    PrintReport(report, out);
  }
  const editor::OpenedImage& image = report.image;
  if (image.result != 0) {
    err << "mirelle: " << line.input << ": "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
    return ExitRefused;
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
