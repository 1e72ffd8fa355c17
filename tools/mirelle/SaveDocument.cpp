#include "tools/mirelle/SaveDocument.h"

#include <fstream>
#include <ostream>

#include "host/Protocol.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

int SaveDocument(ModuleSession& session, const editor::SaveImage& document,
                 const std::string& path, bool overwrite,
                 editor::SaveOutcome& outcome, std::ostream& err,
                 const editor::SaveOptions& options) {
  if (!overwrite && PathExists(path)) {
    err << "mirelle: " << path << " exists (use --force to replace it)\n";
    return ExitCannotWrite;
  }
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  const std::string temporary = TemporarySibling(path);
  // Made here first, so that a folder we cannot write to is told apart from
  // the module's refusal.
  if (!std::ofstream(temporary, std::ios::binary)) {
    err << "mirelle: cannot write " << path << "\n";
    return ExitCannotWrite;
  }
  outcome =
      editor::SaveImageFile(session.Editor(), temporary, document, options);
  if (outcome.preparationFailed) {
    RemoveQuietly(temporary);
    return ExitRefused;
  }
  if (outcome.result != 0) {
    RemoveQuietly(temporary);
    err << "mirelle: the module did not save " << path << ": "
        << RefusalText(outcome.result, outcome.failedSelector, outcome.message)
        << "\n";
    const bool writeFailure =
        outcome.message.empty() &&
        (outcome.result == WriteFailed || outcome.result == IoFailed);
    return writeFailure ? ExitCannotWrite : ExitRefused;
  }
  std::string error;
  if (CommitTemporary(temporary, path, overwrite, error) !=
      WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
