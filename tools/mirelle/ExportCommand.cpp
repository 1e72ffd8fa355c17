/*
 * Writes the layers of a document, or the one chosen with --layer, as separate PNG files in a
 * folder. The work goes in passes: open the document, validate the layer number, make the folder,
 * settle and check every target path, then encode and write. A refusal in the earlier passes
 * leaves no PNG behind, while a failure in the last one keeps the files already written.
 */
#include <filesystem>
#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Png.h"
#include "tools/mirelle/Progress.h"
#include "tools/mirelle/SafeNames.h"
#include "tools/mirelle/TextSafety.h"

namespace fs = std::filesystem;

namespace mirelle::tool {

int RunExport(const CommandLine& line, std::ostream& out, std::ostream& err) {
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, line.errorIsTerminal && !line.quiet);
  if (const int status =
          OpenDocument(session, line.input, image, err, &progress)) {
    return status;
  }
  // Nothing more is shown on the progress line until the files are written.
  progress.Clear();
  const size_t count = image.layers.size();
  // A negative number means that all layers are wanted. With 3 layers, 0 to 2 are accepted and 3
  // is refused.
  if (line.layer >= 0 && size_t(line.layer) >= count) {
    err << "mirelle: --layer " << line.layer << ": " << ShownPath(line.input)
        << " has " << count << " layers (counted from 0)\n";
    return ExitUsage;
  }

  std::error_code failure;
  fs::create_directories(line.output, failure);
  if (failure || !fs::is_directory(line.output, failure)) {
    err << "mirelle: cannot make the folder " << ShownPath(line.output) << ": "
        << (failure ? failure.message() : std::string("it is not a folder"))
        << "\n";
    return ExitCannotWrite;
  }

  // Every target is checked before anything is written.
  std::vector<size_t> chosen;
  std::vector<std::string> targets;
  for (size_t i = 0; i < count; ++i) {
    if (line.layer >= 0 && size_t(line.layer) != i) continue;
    const std::string target =
        (fs::path(line.output) / LayerFileName(i, count, image.layers[i].name))
            .string();
    std::string refusal;
    if (CheckOutputTarget(target, line.force, refusal) !=
        WriteStatus::Written) {
      err << "mirelle: " << refusal << "; nothing written\n";
      return ExitCannotWrite;
    }
    // Both lists grow together, so targets[k] belongs to layer chosen[k]. With --layer 2 they hold
    // one entry, and k is 0 while the layer is 2.
    chosen.push_back(i);
    targets.push_back(target);
  }

  for (size_t k = 0; k < chosen.size(); ++k) {
    progress.Update("writing", int64_t(k), int64_t(chosen.size()));
    const editor::OpenedLayer& layer = image.layers[chosen[k]];
    std::vector<uint8_t> png;
    std::string error;
    const bool encoded =
        EncodePng(image.width, image.height, layer.pixels.data(),
                  PixelOrder::Argb, png, error);
    // Cleared before either outcome prints, so that messages don't share the progress line.
    progress.Clear();
    if (!encoded) {
      err << "mirelle: layer " << chosen[k] << ": " << error << "\n";
      return ExitCannotWrite;
    }
    if (WriteFileAtomically(targets[k], png, line.force, error) !=
        WriteStatus::Written) {
      err << "mirelle: " << error << "\n";
      return ExitCannotWrite;
    }
    out << "wrote " << ShownPath(targets[k]) << " (" << image.width << " x "
        << image.height << ")\n";
  }
  // A layer number was checked against the count above, so nothing chosen means a document without
  // layers. The folder has been made all the same.
  if (chosen.empty())
    out << ShownPath(line.input) << " has no layers; nothing written\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
