#include "tools/mirelle/OpenDocument.h"

#include <filesystem>
#include <ostream>

#include "tools/mirelle/DocumentReading.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/SpoolFile.h"
#include "tools/mirelle/TextSafety.h"

namespace mirelle::tool {
namespace {

// The open sequence, each pixel exchange counted as one layer done. The
// sequence does not tell the layer count before its layers arrive, so the
// module's reader gives it first (at about the cost of reading the file).
editor::OpenedImage OpenWithProgress(editor::Editor& editor,
                                     const std::string& path,
                                     Progress* progress) {
  if (progress == nullptr || !progress->Enabled()) {
    return editor::OpenImageFile(editor, path);
  }
  const int64_t total = int64_t(ReadDocumentFile(path).layers.size());
  int64_t opened = 0;
  editor.onPixelExchange = [&](HostCallBlock&) -> int16_t {
    progress->Update("opening", ++opened, total);
    return 0;
  };
  editor::OpenedImage image = editor::OpenImageFile(editor, path);
  editor.onPixelExchange = nullptr;
  return image;
}

}  // namespace

int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err,
                 Progress* progress) {
  std::string unreadable;
  if (InputKindOf(path, unreadable) == InputKind::Unreadable) {
    err << "mirelle: cannot read " << ShownPath(path) << ": " << unreadable
        << "\n";
    return ExitRefused;
  }
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  image = OpenWithProgress(session.Editor(), path, progress);
  // Messages below start on a line of their own.
  if (image.result != 0 && progress != nullptr) progress->Clear();
  if (image.result != 0) {
    err << "mirelle: " << ShownPath(path) << ": "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
    return ExitRefused;
  }
  const size_t canvasBytes = size_t(image.width > 0 ? image.width : 0) *
                             size_t(image.height > 0 ? image.height : 0) * 4;
  for (size_t i = 0; i < image.layers.size(); ++i) {
    if (image.layers[i].pixels.size() != canvasBytes) {
      if (progress != nullptr) progress->Clear();
      err << "mirelle: " << ShownPath(path) << ": layer " << i << " came with "
          << image.layers[i].pixels.size() << " bytes of pixels, not the "
          << canvasBytes << " of its canvas\n";
      return ExitRefused;
    }
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
