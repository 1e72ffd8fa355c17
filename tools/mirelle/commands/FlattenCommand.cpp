/*
 * Merges a document's visible layers into one PNG image. StreamDocument drives the work through
 * three callbacks: `started` makes the canvas once the size is known, `wantPixels` picks the
 * layers that count, and `pixels` blends each into the canvas in the order it arrives. The rows
 * are then encoded from the canvas and written at the end, so a refused document does not reach
 * the output.
 */
#include <memory>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/ExtensionWarning.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/images/Composite.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/reports/Report.h"
#include "tools/mirelle/sequences/OpenDocument.h"

namespace mirelle::tool {

int RunFlatten(const CommandLine& line, std::ostream& out, std::ostream& err) {
  WarnOfExtension(line.output, ".png", "a PNG image", line.quiet, err);
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, ProgressWantedBy(line));
  Warnings warnings(err, line.quiet, &progress);
  // Each layer is composited as it arrives, so that only the module's canvas
  // of it is held besides the one being built.
  std::unique_ptr<FlattenCanvas> canvas;
  editor::OpenStream stream;
  stream.started = [&](const editor::OpenedImage& described, int32_t) {
    canvas = std::make_unique<FlattenCanvas>(described.width, described.height);
    return true;
  };
  // Hidden layers and layers of opacity 0 add nothing: their pixels are not
  // asked for.
  stream.wantPixels = [&](int32_t index, const editor::OpenedLayer& layer) {
    // `visible` is tested first, so a hidden layer of an unknown mode gives no warning; a visible
    // one of opacity 0 still does.
    if (layer.visible && !BlendModeFromKey(layer.blendKey, session.Keys())) {
      warnings.Warn("layers of an unknown blend mode",
                    "layer " + std::to_string(index) + ": " +
                        BlendText(layer.blendKey, session.Keys()));
    }
    return layer.visible && layer.opacity != 0;
  };
  stream.pixels = [&](int32_t, const editor::OpenedLayer& layer,
                      const uint8_t* argb) {
    const auto mode = BlendModeFromKey(layer.blendKey, session.Keys());
    // A mode without a match, warned of in `wantPixels`, is blended as Normal.
    canvas->Composite(
        {argb, layer.visible, layer.opacity, mode.value_or(BlendMode::Normal)});
    return true;
  };
  const CanvasLimits limits{line.maxPixels, true, line.maxWork};
  if (const int status =
          StreamDocument(session, line.input, limits, stream, image, err,
                         &progress, "compositing", &warnings)) {
    return status;
  }
  // `canvas` stays null if `started` was never called, and the row callback below uses it without
  // a check.
  if (canvas == nullptr || image.width <= 0 || image.height <= 0) {
    progress.Clear();
    err << "mirelle: " << ShownPath(line.input) << ": the canvas is empty ("
        << image.width << " x " << image.height << ")\n";
    return ExitRefused;
  }
  int visible = 0;
  for (const editor::OpenedLayer& layer : image.layers) {
    // Counts the visibility flag alone, so a visible layer of opacity 0 is included though its
    // pixels were not asked for.
    visible += layer.visible ? 1 : 0;
  }

  std::vector<uint8_t> png;
  std::string error;
  // Written for speed: a flattened painting compresses about as well either
  // way (see Png.h). Rows are rounded to 8 bits as libpng takes them.
  const bool encoded = EncodePngRows(
      image.width, image.height,
      [&](int32_t y, uint8_t* row) {
        // Each row is converted when the encoder asks for it, so no second full image is built
        // here.
        canvas->RowRgba(y, row);
        return row;
      },
      PixelOrder::Rgba, png, error, PngCompression::Fast);
  // The canvas is done with once the rows are encoded; freeing it now spares its memory during the
  // write.
  canvas.reset();
  if (!encoded || WriteFileAtomically(line.output, png, line.force, error,
                                      &out) != WriteStatus::Written) {
    progress.Clear();
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  progress.Clear();
  // Called by hand so that the lines of warnings left out come before "wrote"; the destructor's
  // call then adds nothing.
  warnings.Finish();
  if (!line.quiet)
    err << "wrote " << ShownOutput(line.output) << " (" << image.width << " x "
        << image.height << ", " << visible << " of " << image.layers.size()
        << " layers visible)\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
