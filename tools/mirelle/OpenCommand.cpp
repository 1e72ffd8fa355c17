// open: what the editor receives when it opens FILE through the module's
// open sequence (on Windows, the real MirelleFormat.dll).
#include <ostream>
#include <utility>

#include "tools/mirelle/ChunkList.h"
#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

int RunOpen(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, line.errorIsTerminal && !line.quiet);
  // Every layer is asked for, as the editor does, and none is kept once its
  // properties are taken.
  if (const int status = StreamDocument(session, line.input,
                                        CanvasLimits{line.maxPixels, false}, {},
                                        image, err, &progress)) {
    return status;
  }
  progress.Clear();
  ChunkListing chunks;
  int64_t fileBytes = 0;
  if (!ListFileChunks(line.input, chunks, fileBytes)) {
    err << "mirelle: cannot read " << line.input << "\n";
    return ExitRefused;
  }
  PrintReport(ReportFromOpenedImage(line.input, fileBytes, std::move(chunks),
                                    image, session.Keys()),
              out);
  const editor::Editor& editor = session.Editor();
  out << "editor: " << editor.LiveBuffers() << " buffers and "
      << editor.LiveHandles()
      << " handles still held after the open sequence\n";
  return editor.LiveBuffers() == 0 && editor.LiveHandles() == 0 ? ExitSuccess
                                                                : ExitRefused;
}

}  // namespace mirelle::tool
