// open: what the editor receives when it opens FILE through the module's
// open sequence (on Windows, the real MirelleFormat.dll).
#include <algorithm>
#include <ostream>
#include <utility>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/commands/ReportedFile.h"
#include "tools/mirelle/reports/Report.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/OpenDocument.h"

namespace mirelle::tool {
namespace {

int OpenFile(const std::string& argument, const CommandLine& line,
             std::ostream& out, std::ostream& err) {
  std::string path;
  if (!ReadableOrSaid(argument, line.json, true, path, out, err)) {
    return ExitRefused;
  }
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, ProgressWantedBy(line));
  Warnings warnings(err, line.quiet, &progress);
  // Every layer is asked for, as the editor does, and none is kept once its
  // properties are taken.
  // A file the module refuses is still reported: what the editor got.
  const int status = StreamDocument(
      session, path, CanvasLimits{line.maxPixels, false, line.maxWork}, {},
      image, err, &progress, "opening", &warnings);
  if (status != ExitSuccess && image.result == 0) return status;
  progress.Clear();
  progress.StepDone("opening");
  ChunkListing chunks;
  int64_t fileBytes = 0;
  if (!ChunksOrSaid(argument, path, line.json, true, chunks, fileBytes, out,
                    err)) {
    return ExitRefused;
  }
  FileReport report = ReportFromOpenedImage(path, fileBytes, std::move(chunks),
                                            image, session.Keys());
  AddDiagnosis(report, DiagnoseFile(path, image.result == 0));
  const editor::Editor& editor = session.Editor();
  report.held = HeldAfterOpen{editor.LiveBuffers(), editor.LiveHandles()};
  if (line.json) {
    PrintReportJson(report, out);
  } else {
    PrintReport(report, out);
    out << "editor: " << editor.LiveBuffers() << " buffers and "
        << editor.LiveHandles()
        << " handles still held after the open sequence\n";
  }
  if (status != ExitSuccess) return status;
  return editor.LiveBuffers() == 0 && editor.LiveHandles() == 0 ? ExitSuccess
                                                                : ExitRefused;
}

}  // namespace

int RunOpen(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // Each file in turn, each with an editor of its own; one that fails does
  // not stop the others.
  int status = ExitSuccess;
  for (const std::string& file : line.files) {
    status = std::max(status, OpenFile(file, line, out, err));
  }
  return status;
}

}  // namespace mirelle::tool
