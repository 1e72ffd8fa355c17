#include "tools/mirelle/OpenDocument.h"

#include <filesystem>
#include <ostream>

#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/Report.h"

namespace mirelle::tool {

int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) {
    err << "mirelle: cannot read " << path << "\n";
    return ExitRefused;
  }
  if (!session.Loaded()) {
    err << "mirelle: " << ModuleSession::LoadFailure() << "\n";
    return ExitRefused;
  }
  image = editor::OpenImageFile(session.Editor(), path);
  if (image.result != 0) {
    err << "mirelle: " << path << ": "
        << RefusalText(image.result, image.failedSelector, image.message)
        << "\n";
    return ExitRefused;
  }
  const size_t canvasBytes = size_t(image.width > 0 ? image.width : 0) *
                             size_t(image.height > 0 ? image.height : 0) * 4;
  for (size_t i = 0; i < image.layers.size(); ++i) {
    if (image.layers[i].pixels.size() != canvasBytes) {
      err << "mirelle: " << path << ": layer " << i << " came with "
          << image.layers[i].pixels.size() << " bytes of pixels, not the "
          << canvasBytes << " of its canvas\n";
      return ExitRefused;
    }
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
