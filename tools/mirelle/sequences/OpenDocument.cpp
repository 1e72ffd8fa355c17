#include "tools/mirelle/sequences/OpenDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <utility>
#include <vector>

#include "editor/ImageBytes.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/SpoolFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/Refusal.h"

namespace mirelle::tool {
namespace {

bool WhollyTransparent(const uint8_t* argb, size_t bytes) {
  return bytes > 0 && argb[0] == 0 &&
         std::memcmp(argb, argb + 1, bytes - 1) == 0;
}

}  // namespace

int StreamDocument(ModuleSession& session, const std::string& path,
                   const CanvasLimits& limits, editor::OpenStream stream,
                   editor::OpenedImage& image, std::ostream& err,
                   Progress* progress, const std::string& step,
                   Warnings* warnings) {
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
  // The limits and the layer count come with ReadStart, before any layer.
  int status = ExitSuccess;
  std::string refusal;
  int64_t total = 0;
  int64_t done = 0;
  const auto started = std::move(stream.started);
  size_t canvasBytes = 0;
  stream.started = [&](const editor::OpenedImage& described, int32_t count) {
    total = count;
    // A canvas beyond what one object holds is never handed over.
    const int64_t bytes = int64_t(std::max(described.width, 0)) *
                          int64_t(std::max(described.height, 0)) * 4;
    canvasBytes = uint64_t(bytes) <= SIZE_MAX ? size_t(bytes) : 0;
    const int64_t expanded =
        limits.layersExpanded >= 0 && limits.layersExpanded < count
            ? limits.layersExpanded
            : int64_t(count);
    refusal = CanvasAndWorkRefusal(expanded, described.width, described.height,
                                   limits.maxPixels, limits.maxWork);
    if (!refusal.empty()) {
      status = ExitRefused;
    } else if (limits.writtenAsPng && described.width > 0 &&
               described.height > 0) {
      refusal = PngSizeRefusal(described.width, described.height);
      if (!refusal.empty()) status = ExitCannotWrite;
    }
    if (!refusal.empty()) return false;
    return started ? started(described, count) : true;
  };
  // A layer handed over wholly transparent may be one whose block the
  // module could not expand: only those blocks are checked afterwards, so
  // that a sound file costs a scan of each canvas, not a second inflate.
  std::vector<bool> transparent;
  const auto pixels = std::move(stream.pixels);
  stream.pixels = [&](int32_t index, const editor::OpenedLayer& layer,
                      const uint8_t* argb) {
    const bool more = pixels ? pixels(index, layer, argb) : true;
    if (WhollyTransparent(argb, canvasBytes)) {
      if (transparent.size() <= size_t(index)) {
        transparent.resize(size_t(index) + 1);
      }
      transparent[size_t(index)] = true;
    }
    if (progress != nullptr && progress->Enabled()) {
      progress->Update(step, ++done, total);
    }
    return more;
  };
  image = editor::StreamImageFile(session.Editor(), path, stream);
  if (image.result != 0) {
    // Messages below start on a line of their own.
    if (progress != nullptr) progress->Clear();
    const Diagnosis diagnosis = DiagnoseFile(path, false);
    err << "mirelle: " << ShownPath(path) << ": "
        << RefusalText(diagnosis.stop, image.result, image.failedSelector,
                       image.message)
        << "\n";
    return ExitRefused;
  }
  // The layers the module handed over transparent because their blocks
  // cannot be expanded: it says nothing of them (as it must not).
  const Diagnosis diagnosis = transparent.empty()
                                  ? Diagnosis()
                                  : DiagnoseFile(path, true, &transparent);
  Warnings own(err, false, progress);
  Warnings& sink = warnings != nullptr ? *warnings : own;
  for (size_t i = 0; i < diagnosis.layers.size(); ++i) {
    const LayerDiagnosis& layer = diagnosis.layers[i];
    if (layer.damage.empty()) continue;
    sink.Warn(
        "layers whose pixel blocks are damaged",
        ShownPath(path) + ": " + LayerDamageText(i, layer.name, layer.damage));
  }
  if (!refusal.empty()) {
    if (progress != nullptr) progress->Clear();
    err << "mirelle: " << ShownPath(path) << ": " << refusal << "\n";
  }
  return status;
}

int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err,
                 Progress* progress) {
  std::vector<std::vector<uint8_t>> pixels;
  size_t canvasBytes = 0;
  editor::OpenStream stream;
  stream.started = [&](const editor::OpenedImage& described, int32_t) {
    // Beyond what one object holds (size_t is 32 bits on Windows) the
    // canvas is out of memory, never a wrapped size.
    canvasBytes =
        editor::ImageBytesOrThrow(described.width, described.height, 4);
    return true;
  };
  stream.pixels = [&](int32_t index, const editor::OpenedLayer&,
                      const uint8_t* argb) {
    if (pixels.size() <= size_t(index)) pixels.resize(size_t(index) + 1);
    pixels[size_t(index)].assign(argb, argb + canvasBytes);
    return true;
  };
  const int status = StreamDocument(session, path, CanvasLimits{}, stream,
                                    image, err, progress);
  if (status != ExitSuccess) return status;
  pixels.resize(image.layers.size());
  for (size_t i = 0; i < image.layers.size(); ++i) {
    image.layers[i].pixels = std::move(pixels[i]);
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
