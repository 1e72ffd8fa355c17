/*
 * Merges a document's layers into a single PNG. The opened image owns the pixels; the compositing
 * list only points into it, so the image must stay whole until the merged pixels exist. Blend keys
 * are translated to modes on the way, and the result is encoded in memory before the output file
 * is written.
 */
#include <ostream>

#include "tools/mirelle/Commands.h"
#include "tools/mirelle/Composite.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Png.h"
#include "tools/mirelle/Progress.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/TextSafety.h"

namespace mirelle::tool {

int RunFlatten(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::string refusal;
  // Asked first, so that a refused target costs no opening or compositing.
  if (CheckOutputTarget(line.output, line.force, refusal) !=
      WriteStatus::Written) {
    err << "mirelle: " << refusal << "\n";
    return ExitCannotWrite;
  }
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, line.errorIsTerminal && !line.quiet);
  if (const int status =
          OpenDocument(session, line.input, image, err, &progress)) {
    return status;
  }
  if (image.width <= 0 || image.height <= 0) {
    progress.Clear();
    err << "mirelle: " << ShownPath(line.input) << ": the canvas is empty ("
        << image.width << " x " << image.height << ")\n";
    return ExitRefused;
  }

  std::vector<CompositeLayer> layers;
  int visible = 0;
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::OpenedLayer& layer = image.layers[i];
    const auto mode = BlendModeFromKey(layer.blendKey, session.Keys());
    // Only visible layers are reported, since a hidden one doesn't affect the result. A key
    // without a mode is blended as Normal.
    if (!mode && layer.visible) {
      progress.Clear();
      out << "layer " << i << ": " << BlendText(layer.blendKey, session.Keys())
          << "\n";
    }
    layers.push_back({layer.pixels.data(), layer.visible, layer.opacity,
                      mode.value_or(BlendMode::Normal)});
    // A visible layer with opacity 0 counts here, though FlattenLayers skips it.
    visible += layer.visible ? 1 : 0;
  }
  const int64_t total = int64_t(layers.size());
  const std::vector<uint8_t> rgba =
      FlattenLayers(image.width, image.height, layers, [&](size_t done) {
        // Hidden layers are reported as done too, so the count reaches the total.
        progress.Update("compositing", int64_t(done), total);
      });
  // The layers' pixels are no longer needed.
  const size_t layerCount = image.layers.size();
  // The list goes first because its pointers would dangle once the layers are gone.
  layers.clear();
  image.layers.clear();

  std::vector<uint8_t> png;
  std::string error;
  // Written for speed: a flattened painting compresses about as well either
  // way (see Png.h).
  if (!EncodePng(image.width, image.height, rgba.data(), PixelOrder::Rgba, png,
                 error, PngCompression::Fast) ||
      WriteFileAtomically(line.output, png, line.force, error) !=
          WriteStatus::Written) {
    progress.Clear();
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  progress.Clear();
  out << "wrote " << ShownPath(line.output) << " (" << image.width << " x "
      << image.height << ", " << visible << " of " << layerCount
      << " layers visible)\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
