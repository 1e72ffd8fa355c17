#include "tools/mirelle/SaveDocument.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "entry/ResultCodes.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/TextSafety.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mirelle::tool {
namespace {

// The system's reason when the module's last write into the file failed
// because the file could not take the bytes (a full disk, a size limit), ""
// otherwise: the module reports only that its write failed.
std::string OutputFailureReason() {
#ifdef _WIN32
  const DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return "No space left on device";
  }
  return "";
#else
  const int error = errno;
  if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO) {
    return std::strerror(error);
  }
  return "";
#endif
}

void ClearOutputFailureReason() {
#ifdef _WIN32
  SetLastError(0);
#else
  errno = 0;
#endif
}

}  // namespace

int SaveDocument(ModuleSession& session, const editor::SaveImage& document,
                 const std::string& path, bool overwrite,
                 editor::SaveOutcome& outcome, std::ostream& err) {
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
  ClearOutputFailureReason();
  outcome = editor::SaveImageTo(session.Editor(), file.Handle(), document);
  const std::string reason = OutputFailureReason();
  if (outcome.result != 0) {
    file.Discard();
    const bool writeFailure =
        (outcome.result == WriteFailed || outcome.result == IoFailed) &&
        (outcome.message.empty() || !reason.empty());
    if (writeFailure && !reason.empty()) {
      err << "mirelle: " << CannotWrite(path, reason) << "\n";
      return ExitCannotWrite;
    }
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
