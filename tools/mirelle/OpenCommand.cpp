// open: what the editor receives when it opens FILE through the module's
// open sequence (on Windows, the real MirelleFormat.dll).
#include <ostream>

#include "tools/mirelle/ChunkList.h"
#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/InputFile.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

int RunOpen(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ModuleSession session;
  editor::OpenedImage image;
  if (const int status = OpenDocument(session, line.input, image, err)) {
    return status;
  }
  std::vector<uint8_t> bytes;
  ReadInputFile(line.input, bytes);
  PrintReport(ReportFromOpenedImage(line.input, int64_t(bytes.size()),
                                    ListChunks(bytes), image, session.Keys()),
              out);
  const editor::Editor& editor = session.Editor();
  out << "editor: " << editor.LiveBuffers() << " buffers and "
      << editor.LiveHandles()
      << " handles still held after the open sequence\n";
  return editor.LiveBuffers() == 0 && editor.LiveHandles() == 0 ? ExitSuccess
                                                                : ExitRefused;
}

}  // namespace mirelle::tool
