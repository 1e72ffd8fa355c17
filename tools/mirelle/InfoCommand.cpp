/*
 * Reports on a document from two separate passes over the file: one lists the chunks, the other
 * runs the module's reader. Their results are joined in one report, printed as text or JSON.
 */
#include <ostream>
#include <utility>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/DocumentReading.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/SpoolFile.h"
#include "tools/mirelle/TextSafety.h"

namespace mirelle::tool {

int RunInfo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // The chunk headers for the listing; the module reads the whole file
  // through the editor's file handle, as in the editor.
  ChunkListing chunks;
  int64_t fileBytes = 0;
  std::string unreadable;
  if (InputKindOf(line.input, unreadable) == InputKind::Unreadable ||
      !ListFileChunks(line.input, chunks, fileBytes)) {
    err << "mirelle: cannot read " << ShownPath(line.input) << ": "
        << (unreadable.empty() ? "the file cannot be read" : unreadable)
        << "\n";
    return ExitRefused;
  }
  const DocumentReading reading = ReadDocumentFile(line.input);
  FileReport report =
      ReportFromReading(line.input, fileBytes, std::move(chunks), reading);
  if (line.json) {
    PrintReportJson(report, out);
  } else {
    PrintReport(report, out);
  }
  // The report is printed even for a refused document, so whatever was read still reaches the
  // output; the reason goes to the error stream and the failure to the exit code.
  if (report.result != 0) {
    err << "mirelle: " << ShownPath(line.input) << ": "
        << RefusalText(report.result, report.failedSelector, report.message)
        << "\n";
    return ExitRefused;
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
