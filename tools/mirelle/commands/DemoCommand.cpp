/*
 * Saves the built-in sample document, reads the written file back and compares the two, which
 * exercises the module's save and open sequences from end to end. One ModuleSession serves both,
 * and its editor's counts of live buffers and handles are checked after the second. The report and
 * the differences go to `out`, refusals to `err`. Success needs an accepted file, an empty list of
 * differences and nothing left held.
 */
#include <ostream>

#include "editor/SampleDocument.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/ExtensionWarning.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/reports/Report.h"
#include "tools/mirelle/sequences/RoundTrip.h"
#include "tools/mirelle/sequences/SaveDocument.h"

namespace mirelle::tool {

int RunDemo(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // The target was checked before the work (RunCommand): an existing file
  // is kept unless --force, as for every output.
  WarnOfExtension(line.output, ".mirl", "a Mirelle file", line.quiet, err);
  const editor::SaveImage sample = editor::SampleDocument();
  out << "saving the built-in sample document (" << sample.width << " x "
      << sample.height << ", " << sample.layers.size()
      << " layers) through the save sequence to " << ShownPath(line.output)
      << "\n";
  ModuleSession session;
  editor::SaveOutcome outcome;
  if (const int status = SaveDocument(session, sample, line.output, line.force,
                                      outcome, err)) {
    return status;
  }
  // The file is read again for its actual size, to set beside the estimate, and for the chunk
  // listing of the report.
  std::vector<uint8_t> bytes;
  ReadInputFile(line.output, bytes);
  out << "  estimated " << outcome.estimatedBytes << " bytes, wrote "
      << bytes.size() << " bytes\n";

  out << "reopening it through the open sequence\n";
  const editor::OpenedImage image =
      editor::OpenImageFile(session.Editor(), line.output);
  // Printed before the result is looked at, so that a refused file still shows what the editor got
  // from it.
  PrintReport(ReportFromOpenedImage(line.output, int64_t(bytes.size()),
                                    ListChunks(bytes), image, session.Keys()),
              out);
  if (image.result != 0) {
    err << "mirelle: " << ShownPath(line.output) << ": "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
    return ExitRefused;
  }

  std::vector<std::string> differences = CompareRoundTrip(sample, image);
  // Every buffer and handle the module asked for must have gone back.
  const editor::Editor& editor = session.Editor();
  out << "editor: " << editor.LiveBuffers() << " buffers and "
      << editor.LiveHandles() << " handles still held after both sequences\n";
  if (editor.LiveBuffers() != 0 || editor.LiveHandles() != 0) {
    // Counted as one more difference, so that leftovers alone fail a round trip whose layers all
    // match.
    differences.push_back("the module left buffers or handles behind");
  }
  if (differences.empty()) {
    out << "round trip: every layer came back with its name, visibility, "
           "opacity and blend mode";
    // A canvas over the stored limit comes back smaller; say so plainly.
    if (image.width != sample.width || image.height != sample.height) {
      // A changed canvas size is only noted here and leaves the status at success.
      out << " (canvas " << sample.width << " x " << sample.height
          << " saved as " << image.width << " x " << image.height << ")";
    }
    out << "\n";
    return ExitSuccess;
  }
  out << "round trip: " << differences.size() << " differences\n";
  for (const std::string& difference : differences) {
    out << "  " << difference << "\n";
  }
  return ExitRefused;
}

}  // namespace mirelle::tool
