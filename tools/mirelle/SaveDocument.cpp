#include "tools/mirelle/SaveDocument.h"

#include <ostream>

#include "host/Protocol.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/TextSafety.h"

namespace mirelle::tool {
namespace {

// How much the probe of a failed save writes: what the module estimated,
// at least 64 KB, at most 16 MB.
int64_t ProbeBytes(const editor::SaveOutcome& outcome) {
  const int64_t estimated = outcome.estimatedBytes;
  return estimated < (int64_t(1) << 16)   ? int64_t(1) << 16
         : estimated > (int64_t(1) << 24) ? int64_t(1) << 24
                                          : estimated;
}

}  // namespace

int SaveDocument(ModuleSession& session, const editor::SaveImage& document,
                 const std::string& path, bool overwrite,
                 editor::SaveOutcome& outcome, std::ostream& err,
                 const editor::SaveOptions& options) {
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  // Made first, so that a target we cannot write is told apart from the
  // module's refusal.
  OutputFile file;
  std::string error;
  if (file.Open(path, overwrite, error) != WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  outcome =
      editor::SaveImageTo(session.Editor(), file.Handle(), document, options);
  if (outcome.preparationFailed) return ExitRefused;
  if (outcome.result != 0) {
    // The module says only that it could not save; the file says why when
    // it cannot take the bytes.
    const std::string reason = file.WhyUnwritable(ProbeBytes(outcome));
    file.Discard();
    if (!reason.empty()) {
      err << "mirelle: " << CannotWrite(path, reason) << "\n";
      return ExitCannotWrite;
    }
    const bool writeFailure =
        outcome.message.empty() &&
        (outcome.result == WriteFailed || outcome.result == IoFailed);
    err << "mirelle: the module did not save " << ShownPath(path) << ": "
        << RefusalText(outcome.result, outcome.failedSelector, outcome.message)
        << "\n";
    return writeFailure ? ExitCannotWrite : ExitRefused;
  }
  if (file.Place(error) != WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
