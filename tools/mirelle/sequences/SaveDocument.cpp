#include "tools/mirelle/sequences/SaveDocument.h"

#include <ostream>

#include "host/Protocol.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/sequences/Refusal.h"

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
                 const editor::SaveOptions& options,
                 std::ostream* standardOutput, Progress* progress) {
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  // Made first, so that a target we cannot write is told apart from the
  // module's refusal.
  OutputFile file;
  std::string error;
  const bool toStream = path == StandardOutputName && standardOutput != nullptr;
  const WriteStatus opened = toStream
                                 ? file.OpenForStream(*standardOutput, error)
                                 : file.Open(path, overwrite, error);
  if (opened != WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  editor::SaveOptions shown = options;
  if (progress != nullptr) {
    const int64_t count = int64_t(document.layers.size());
    shown.prepareLayer = [&options, progress, count](size_t index) {
      progress->Working("saving", int64_t(index) + 1, count);
      return options.prepareLayer ? options.prepareLayer(index) : true;
    };
  }
  outcome =
      editor::SaveImageTo(session.Editor(), file.Handle(), document, shown);
  if (progress != nullptr) {
    progress->Clear();
    progress->StepDone("saving");
  }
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
    err << "mirelle: the module did not save " << ShownOutput(path) << ": "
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
