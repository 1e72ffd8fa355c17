#include "tools/mirelle/OpenDocument.h"

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "editor/ImageBytes.h"
#include "tools/mirelle/DocumentReading.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/Report.h"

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
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    err << "mirelle: cannot read " << path << "\n";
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
    err << "mirelle: " << path << ": "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
    return ExitRefused;
  }
  // A canvas beyond this process's sizes saturates: no layer can match it.
  const size_t canvasBytes =
      editor::ImageBytes(image.width, image.height, 4).value_or(SIZE_MAX);
  for (size_t i = 0; i < image.layers.size(); ++i) {
    if (image.layers[i].pixels.size() != canvasBytes) {
      if (progress != nullptr) progress->Clear();
      err << "mirelle: " << path << ": layer " << i << " came with "
          << image.layers[i].pixels.size() << " bytes of pixels, not the "
          << canvasBytes << " of its canvas\n";
      return ExitRefused;
    }
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
