/*
 * Builds a small PNG of a document without keeping its layers: StreamDocument calls back with the
 * canvas size, then asks for each layer whether its pixels are wanted, and hands those over to be
 * composited at once onto one shared canvas. The finished canvas is scaled to fit, freed, encoded
 * and written. Each stage runs only if the one before it succeeded.
 */
#include <memory>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/ExtensionWarning.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/images/Composite.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/images/ScaleToFit.h"
#include "tools/mirelle/sequences/OpenDocument.h"

namespace mirelle::tool {

int RunThumbnail(const CommandLine& line, std::ostream& out,
                 std::ostream& err) {
  // The target was checked before the work (RunCommand); it is checked
  // again as the preview is put in place.
  WarnOfExtension(line.output, ".png", "a PNG image", line.quiet, err);
  ModuleSession session;
  editor::OpenedImage image;
  // Each layer composited as it arrives; hidden ones are not asked for.
  std::unique_ptr<FlattenCanvas> canvas;
  editor::OpenStream stream;
  // This has to run before `pixels`, which draws on the canvas made here.
  stream.started = [&](const editor::OpenedImage& described, int32_t) {
    canvas = std::make_unique<FlattenCanvas>(described.width, described.height);
    return true;
  };
  stream.wantPixels = [](int32_t, const editor::OpenedLayer& layer) {
    return layer.visible && layer.opacity != 0;
  };
  stream.pixels = [&](int32_t, const editor::OpenedLayer& layer,
                      const uint8_t* argb) {
    // A blend key that has no match among the session's keys is drawn as Normal, so an unknown
    // mode does not stop the preview.
    canvas->Composite({argb, layer.visible, layer.opacity,
                       BlendModeFromKey(layer.blendKey, session.Keys())
                           .value_or(BlendMode::Normal)});
    return true;
  };
  // Only the preview is written as PNG: every canvas the pixel limit admits
  // has one.
  const CanvasLimits limits{line.maxPixels, false, line.maxWork};
  Warnings warnings(err, line.quiet);
  if (const int status =
          StreamDocument(session, line.input, limits, stream, image, err,
                         nullptr, "opening", &warnings)) {
    return status;
  }
  // The canvas is still null if the stream ended well without calling `started`. The size test
  // keeps an empty image from ScaleToFit.
  if (canvas == nullptr || image.width <= 0 || image.height <= 0) {
    err << "mirelle: " << ShownPath(line.input) << ": the canvas is empty ("
        << image.width << " x " << image.height << ")\n";
    return ExitRefused;
  }
  const RgbaImage preview = ScaleToFit(
      image.width, image.height,
      [&](int32_t y, uint8_t* row) { canvas->RowRgba(y, row); }, line.size);
  canvas.reset();
  std::vector<uint8_t> png;
  std::string error;
  // A failed encoding skips the write, so no file is made from an incomplete `png`, and `error`
  // holds the reason of whichever step failed.
  if (!EncodePng(preview.width, preview.height, preview.rgba.data(),
                 PixelOrder::Rgba, png, error, PngCompression::Fast) ||
      WriteFileAtomically(line.output, png, line.force, error, &out) !=
          WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  if (!line.quiet)
    err << "wrote " << ShownOutput(line.output) << " (" << preview.width
        << " x " << preview.height << " of " << image.width << " x "
        << image.height << ")\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
