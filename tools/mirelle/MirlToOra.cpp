/*
 * Converts a document to an OpenRaster archive. One loop over the opened layers builds two
 * parallel descriptions, the stack for the XML and the list for compositing, both with the same
 * blend mode, so that the merged image agrees with the stack. Compositing must come before the
 * archive is built, because building it empties the layers' pixels one by one. The whole archive
 * is assembled in memory and written to disk only when complete.
 */
#include <ostream>

#include "tools/mirelle/Composite.h"
#include "tools/mirelle/ExitCodes.h"
#include "tools/mirelle/OpenDocument.h"
#include "tools/mirelle/OraBlendModes.h"
#include "tools/mirelle/OraConvert.h"
#include "tools/mirelle/OraStack.h"
#include "tools/mirelle/OutputFile.h"
#include "tools/mirelle/Png.h"
#include "tools/mirelle/Progress.h"
#include "tools/mirelle/Report.h"
#include "tools/mirelle/ScaleToFit.h"
#include "tools/mirelle/ZipWriter.h"

namespace mirelle::tool {
namespace {

constexpr int32_t ThumbnailSide = 256;
const char* const MimeType = "image/openraster";

std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The archive's entries in the order OpenRaster asks for: mimetype first
// (stored), stack.xml, the layers, the thumbnail and the merged image.
// Each layer's pixels are released once its PNG is in the archive. PNG data
// is deflated already, so PNG entries are stored rather than compressed
// twice.
bool BuildArchive(std::vector<uint8_t>& archive, const OraStack& stack,
                  editor::OpenedImage& image,
                  const std::vector<uint8_t>& merged, Progress& progress,
                  int& changedNames, std::string& error) {
  ZipWriter zip;
  // The flag selects storing (true) or compressing (false). The chain stops at the first failure,
  // and the caller prints the reason from error.
  if (!zip.Add("mimetype", TextBytes(MimeType), true, error) ||
      !zip.Add("stack.xml", TextBytes(WriteStack(stack, &changedNames)), false,
               error)) {
    return false;
  }
  std::vector<uint8_t> png;
  for (size_t i = 0; i < image.layers.size(); ++i) {
    progress.Update("writing layers", int64_t(i), int64_t(image.layers.size()));
    editor::OpenedLayer& layer = image.layers[i];
    // Each PNG spans the whole canvas, so the pixels must hold width x height x 4 bytes;
    // OpenDocument has checked this. The entry name comes from the stack, whose layers have the
    // same indexes as the image's.
    if (!EncodePng(image.width, image.height, layer.pixels.data(),
                   PixelOrder::Argb, png, error) ||
        !zip.Add(stack.layers[i].source, png, true, error)) {
      return false;
    }
    png.clear();
    layer.pixels = {};
  }
  const RgbaImage thumbnail =
      ScaleToFit(merged, image.width, image.height, ThumbnailSide);
  if (!EncodePng(thumbnail.width, thumbnail.height, thumbnail.rgba.data(),
                 PixelOrder::Rgba, png, error) ||
      !zip.Add("Thumbnails/thumbnail.png", png, true, error)) {
    return false;
  }
  png.clear();
  // Only this entry asks for fast compression; the layers and the thumbnail use EncodePng's
  // default.
  if (!EncodePng(image.width, image.height, merged.data(), PixelOrder::Rgba,
                 png, error, PngCompression::Fast) ||
      !zip.Add("mergedimage.png", png, true, error)) {
    return false;
  }
  return zip.Finish(archive, error);
}

}  // namespace

int ConvertMirlToOra(const CommandLine& line, std::ostream& out,
                     std::ostream& err) {
  // Refused before the costly opening. The force flag goes to the final write as well, as a file
  // could appear in the meantime.
  if (!line.force && PathExists(line.output)) {
    err << "mirelle: " << line.output
        << " exists (use --force to replace it)\n";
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
    err << "mirelle: " << line.input << ": the canvas is empty (" << image.width
        << " x " << image.height << ")\n";
    return ExitRefused;
  }

  OraStack stack;
  stack.width = image.width;
  stack.height = image.height;
  std::vector<CompositeLayer> composite;
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::OpenedLayer& layer = image.layers[i];
    const auto mode = BlendModeFromKey(layer.blendKey, session.Keys());
    // Hidden layers are warned about too, because they are also written to the archive with their
    // blend mode.
    if (!mode) {
      progress.Clear();
      err << "mirelle: warning: layer " << i << " \"" << layer.name
          << "\": blend key " << KeyText(layer.blendKey)
          << " is none of the nine modes; written as normal (svg:src-over)\n";
    }
    const BlendMode written = mode.value_or(BlendMode::Normal);
    // The offsets are 0, 0 because each layer's PNG covers the full canvas. Layer 2 gets the
    // source data/layer2.png, which BuildArchive uses as the entry name.
    stack.layers.push_back(
        {layer.name, "data/layer" + std::to_string(i) + ".png", 0, 0,
         layer.opacity, layer.visible, CompositeOpName(written)});
    composite.push_back(
        {layer.pixels.data(), layer.visible, layer.opacity, written});
  }
  const std::vector<uint8_t> merged =
      FlattenLayers(image.width, image.height, composite);
  // Its pointers lead into pixels that BuildArchive is about to empty.
  composite.clear();

  std::vector<uint8_t> archive;
  std::string error;
  int changedNames = 0;
  if (!BuildArchive(archive, stack, image, merged, progress, changedNames,
                    error)) {
    progress.Clear();
    err << "mirelle: " << line.output << ": " << error << "\n";
    return ExitCannotWrite;
  }
  progress.Clear();
  if (WriteFileAtomically(line.output, archive, line.force, error) !=
      WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  // Reported only after the file is written, so a failed conversion prints no remark about names.
  if (changedNames > 0) {
    err << "mirelle: warning: " << changedNames
        << " layer names hold control characters, which XML cannot carry; "
           "they were written as U+FFFD\n";
  }
  out << "wrote " << line.output << " (" << image.width << " x " << image.height
      << ", " << stack.layers.size() << " layers)\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
