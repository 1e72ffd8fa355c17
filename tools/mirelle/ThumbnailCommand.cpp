/*
 * Opens a document, flattens its layers, scales the result down to `line.size` and writes it as a
 * PNG. Each stage runs only if the one before it succeeded, and the exit status tells a refused
 * input from an output that could not be written.
 */
#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/Composite.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Png.h"
#include "tools/mirelle/ScaleToFit.h"

namespace mirelle::tool {

int RunThumbnail(const CommandLine& line, std::ostream& out,
                 std::ostream& err) {
  // Checked before the costly work; the write below receives `line.force` as well and decides
  // again.
  if (!line.force && PathExists(line.output)) {
    err << "mirelle: " << line.output
        << " exists (use --force to replace it)\n";
    return ExitCannotWrite;
  }
  ModuleSession session;
  editor::OpenedImage image;
  if (const int status = OpenDocument(session, line.input, image, err)) {
    return status;
  }
  if (image.width <= 0 || image.height <= 0) {
    err << "mirelle: " << line.input << ": the canvas is empty (" << image.width
        << " x " << image.height << ")\n";
    return ExitRefused;
  }
  std::vector<CompositeLayer> layers;
  for (const editor::OpenedLayer& layer : image.layers) {
    // The entries point into the pixel buffers of `image.layers`, which must stay alive and
    // unchanged until FlattenLayers returns. Unknown blend keys are drawn as Normal.
    layers.push_back({layer.pixels.data(), layer.visible, layer.opacity,
                      BlendModeFromKey(layer.blendKey, session.Keys())
                          .value_or(BlendMode::Normal)});
  }
  const std::vector<uint8_t> flat =
      FlattenLayers(image.width, image.height, layers);
  // The pointers go first, then the pixels they refer to, so that the full-size layers are not
  // held while scaling and encoding.
  layers.clear();
  image.layers.clear();
  const RgbaImage preview =
      ScaleToFit(flat, image.width, image.height, line.size);
  std::vector<uint8_t> png;
  std::string error;
  // Nothing is written if encoding fails, and `error` holds the text of the step that failed.
  if (!EncodePng(preview.width, preview.height, preview.rgba.data(),
                 PixelOrder::Rgba, png, error, PngCompression::Fast) ||
      WriteFileAtomically(line.output, png, line.force, error) !=
          WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  out << "wrote " << line.output << " (" << preview.width << " x "
      << preview.height << " of " << image.width << " x " << image.height
      << ")\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
