/*
 * Turns a Mirelle document into an OpenRaster archive that is built in memory and written out only
 * when complete. StreamDocument drives the first half: its callbacks pass the canvas size and then
 * the layers' pixels to ArchiveBuilder, which encodes each layer and blends it into a flattened
 * canvas. ConvertMirlToOra then describes the layers in an OraStack, and Finish adds the remaining
 * entries. A layer's index ties the halves together, as it yields both the name of the PNG entry
 * and the source recorded in stack.xml.
 */
#include <algorithm>
#include <memory>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/images/Composite.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/images/ScaleToFit.h"
#include "tools/mirelle/openraster/OraBlendModes.h"
#include "tools/mirelle/openraster/OraConvert.h"
#include "tools/mirelle/openraster/OraStack.h"
#include "tools/mirelle/openraster/ZipWriter.h"
#include "tools/mirelle/sequences/OpenDocument.h"
#include "tools/mirelle/sequences/Refusal.h"

namespace mirelle::tool {
namespace {

// Longest side of the thumbnail: a 1024 x 512 canvas becomes 256 x 128, while one that already
// fits keeps its size.
constexpr int32_t ThumbnailSide = 256;
const char* const MimeType = "image/openraster";

std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Used for the archive entry and for the layer's source in stack.xml alike, so the two cannot
// drift apart; index 0 gives "data/layer0.png".
std::string LayerEntry(size_t index) {
  return "data/layer" + std::to_string(index) + ".png";
}

// The archive as the layers arrive through the open sequence, in the order
// OpenRaster asks for: mimetype first (stored), each layer's PNG as it comes
// (composited into the flattened image at once, so that only the layer in
// hand is held besides it), then stack.xml, the thumbnail and the merged
// image. PNG data is deflated already, so PNG entries are stored rather than
// compressed twice.
class ArchiveBuilder {
 public:
  // Only a reference is kept: the keys must outlive the builder.
  explicit ArchiveBuilder(const BlendKeys& keys) : m_keys(keys) {}

  // Must come before AddLayer and Finish, which both use the canvas made here without checking for
  // it.
  bool Start(int32_t width, int32_t height) {
    m_canvas = std::make_unique<FlattenCanvas>(width, height);
    return m_zip.Add("mimetype", TextBytes(MimeType), true, m_error);
  }

  bool AddLayer(int32_t index, const editor::OpenedLayer& layer,
                const uint8_t* argb) {
    // An unknown key falls back to normal here just as it does for stack.xml, so the flattened
    // image agrees with the written operation. The warning is left to ConvertMirlToOra.
    const BlendMode mode =
        BlendModeFromKey(layer.blendKey, m_keys).value_or(BlendMode::Normal);
    m_canvas->Composite({argb, layer.visible, layer.opacity, mode});
    std::vector<uint8_t> png;
    if (!EncodePng(m_canvas->Width(), m_canvas->Height(), argb,
                   PixelOrder::Argb, png, m_error) ||
        !m_zip.Add(LayerEntry(size_t(index)), png, true, m_error)) {
      return false;
    }
    // Grows to reach this index and never shrinks. If index 3 follows index 0, slots 1 and 2
    // appear as false, which Finish reads as layers without pixels.
    m_withPixels.resize(std::max(m_withPixels.size(), size_t(index) + 1));
    m_withPixels[size_t(index)] = true;
    return true;
  }

  // After the sequence: a transparent PNG for a layer that came without
  // pixels, stack.xml from the layers' properties, the previews.
  bool Finish(const std::vector<editor::OpenedLayer>& layers,
              const OraStack& stack, int& changedNames,
              std::vector<uint8_t>& archive) {
    const int32_t width = m_canvas->Width();
    const int32_t height = m_canvas->Height();
    std::vector<uint8_t> png;
    for (size_t i = 0; i < layers.size(); ++i) {
      // The size test covers layers past the highest index that arrived. Each of these still needs
      // an entry, because stack.xml names a source for every layer.
      if (i < m_withPixels.size() && m_withPixels[i]) continue;
      // One row of zeros is returned for every y, so a blank layer takes a single row of memory
      // instead of a whole canvas.
      const std::vector<uint8_t> clear(size_t(width) * 4, 0);
      if (!EncodePngRows(
              width, height, [&](int32_t, uint8_t*) { return clear.data(); },
              PixelOrder::Rgba, png, m_error) ||
          !m_zip.Add(LayerEntry(i), png, true, m_error)) {
        return false;
      }
    }
    // The one entry that is not stored as it is: it is plain text, so compressing it pays off.
    if (!m_zip.Add("stack.xml", TextBytes(WriteStack(stack, &changedNames)),
                   false, m_error)) {
      return false;
    }
    const RgbaImage thumbnail = ScaleToFit(
        width, height,
        [&](int32_t y, uint8_t* row) { m_canvas->RowRgba(y, row); },
        ThumbnailSide);
    if (!EncodePng(thumbnail.width, thumbnail.height, thumbnail.rgba.data(),
                   PixelOrder::Rgba, png, m_error) ||
        !m_zip.Add("Thumbnails/thumbnail.png", png, true, m_error)) {
      return false;
    }
    // Written as flatten writes it, rows rounded as libpng takes them.
    if (!EncodePngRows(
            width, height,
            [&](int32_t y, uint8_t* row) {
              m_canvas->RowRgba(y, row);
              return row;
            },
            PixelOrder::Rgba, png, m_error, PngCompression::Fast) ||
        !m_zip.Add("mergedimage.png", png, true, m_error)) {
      return false;
    }
    // Frees the flattened image before the archive is put together. Finish can therefore run only
    // once, after every use of the canvas.
    m_canvas.reset();
    return m_zip.Finish(archive, m_error);
  }

  const std::string& Error() const { return m_error; }

 private:
  const BlendKeys& m_keys;
  ZipWriter m_zip;
  std::unique_ptr<FlattenCanvas> m_canvas;
  std::vector<bool> m_withPixels;
  std::string m_error;
};

}  // namespace

int ConvertMirlToOra(const Conversion& job, std::ostream& err) {
  // The target was checked before the work (RunCommand) and is checked
  // again as the file is put in place.
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, job.progress);
  Warnings warnings(err, job.quiet, &progress);
  ArchiveBuilder builder(session.Keys());
  // Set by the callbacks when the builder fails, so that this case can be told from a failure of
  // the sequence itself and reported with the builder's own error.
  bool archiveFailed = false;
  editor::OpenStream stream;
  stream.started = [&](const editor::OpenedImage& described, int32_t) {
    archiveFailed = !builder.Start(described.width, described.height);
    return !archiveFailed;
  };
  stream.pixels = [&](int32_t index, const editor::OpenedLayer& layer,
                      const uint8_t* argb) {
    archiveFailed = !builder.AddLayer(index, layer, argb);
    return !archiveFailed;
  };
  const CanvasLimits limits{job.maxPixels, true, job.maxWork};
  // A nonzero status is passed on as the exit code without a further message from here.
  if (const int status =
          StreamDocument(session, job.input, limits, stream, image, err,
                         &progress, "converting", &warnings)) {
    return status;
  }
  progress.Clear();
  if (archiveFailed) {
    err << "mirelle: " << ShownOutput(job.output) << ": " << builder.Error()
        << "\n";
    return ExitCannotWrite;
  }
  if (image.width <= 0 || image.height <= 0) {
    err << "mirelle: " << ShownPath(job.input) << ": the canvas is empty ("
        << image.width << " x " << image.height << ")\n";
    return ExitRefused;
  }

  OraStack stack;
  stack.width = image.width;
  stack.height = image.height;
  // Keeps the order and indices of image.layers, on which LayerEntry(i) relies to name the entry
  // AddLayer or Finish writes for the same layer.
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::OpenedLayer& layer = image.layers[i];
    const auto mode = BlendModeFromKey(layer.blendKey, session.Keys());
    if (!mode) {
      warnings.Warn("layers of an unknown blend mode",
                    "layer " + std::to_string(i) + " " +
                        QuotedText(layer.name) + ": blend key " +
                        KeyText(layer.blendKey) +
                        " is none of the nine modes; written as normal "
                        "(svg:src-over)");
    }
    // The offsets are 0, 0 because every layer's PNG is encoded at the full size of the canvas.
    stack.layers.push_back({layer.name, LayerEntry(i), 0, 0, layer.opacity,
                            layer.visible,
                            CompositeOpName(mode.value_or(BlendMode::Normal))});
  }
  std::vector<uint8_t> archive;
  std::string error;
  int changedNames = 0;
  if (!builder.Finish(image.layers, stack, changedNames, archive)) {
    err << "mirelle: " << ShownOutput(job.output) << ": " << builder.Error()
        << "\n";
    return ExitCannotWrite;
  }
  // Nothing in this function touches the output before this point, so any earlier failure returns
  // without having written to it.
  if (WriteFileAtomically(job.output, archive, job.replace, error,
                          job.standardOutput) != WriteStatus::Written) {
    err << "mirelle: " << error << "\n";
    return ExitCannotWrite;
  }
  // Reported only after the file has been written, since the text speaks of names as already
  // replaced.
  if (changedNames > 0) {
    warnings.Warn("names XML cannot carry",
                  std::to_string(changedNames) +
                      " layer names hold characters that XML cannot carry; "
                      "they were written as U+FFFD");
  }
  warnings.Finish();
  if (!job.quiet)
    err << "wrote " << ShownOutput(job.output) << " (" << image.width << " x "
        << image.height << ", " << stack.layers.size() << " layers)\n";
  return ExitSuccess;
}

}  // namespace mirelle::tool
