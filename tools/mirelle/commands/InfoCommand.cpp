#include <algorithm>
#include <ostream>
#include <utility>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/commands/ReportedFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/reports/Report.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/DocumentReading.h"

namespace mirelle::tool {
namespace {

int InfoOfFile(const std::string& argument, const CommandLine& line,
               std::ostream& out, std::ostream& err) {
  std::string path;
  if (!ReadableOrSaid(argument, line.json, false, path, out, err)) {
    return ExitRefused;
  }
  // The chunk headers for the listing; the module reads the whole file
  // through the editor's file handle, as in the editor.
  ChunkListing chunks;
  int64_t fileBytes = 0;
  if (!ChunksOrSaid(argument, path, line.json, false, chunks, fileBytes, out,
                    err)) {
    return ExitRefused;
  }
  const DocumentReading reading = ReadDocumentFile(path);
  FileReport report =
      ReportFromReading(path, fileBytes, std::move(chunks), reading);
  AddDiagnosis(report, DiagnoseFile(path));
  if (line.json) {
    PrintReportJson(report, out);
  } else {
    PrintReport(report, out);
  }
  if (report.result != 0) {
    err << "mirelle: " << ShownPath(path) << ": "
        << RefusalText(report.diagnosis, report.result, report.failedSelector,
                       report.message)
        << "\n";
    return ExitRefused;
  }
  return ExitSuccess;
}

}  // namespace

int RunInfo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // Each file in turn; one that fails does not stop the others.
  int status = ExitSuccess;
  for (const std::string& file : line.files) {
    status = std::max(status, InfoOfFile(file, line, out, err));
  }
  return status;
}

}  // namespace mirelle::tool
