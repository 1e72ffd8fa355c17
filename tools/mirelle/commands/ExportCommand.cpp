/*
 * Writes the layers of a document as PNG files into a folder, all of them or the one of --layer.
 * RunExport reads the file twice: ReadDocumentFile gives the names, count and size from which
 * limits and targets are checked, and StreamDocument then delivers the pixels. The callbacks share
 * `image`, `targets` and `status`: `started` sets the size, `wantPixels` picks the layers that
 * have a target, and `pixels` encodes and writes each one. RunExport does not remove files written
 * before a failure.
 */
#include <filesystem>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/SafeNames.h"
#include "tools/mirelle/files/SpoolFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/reports/Report.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/DocumentReading.h"
#include "tools/mirelle/sequences/OpenDocument.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace fs = std::filesystem;

namespace mirelle::tool {

int RunExport(const CommandLine& line, std::ostream& /*out*/,
              std::ostream& err) {
  std::string unreadable;
  if (InputKindOf(line.input, unreadable) == InputKind::Unreadable) {
    err << "mirelle: cannot read " << ShownPath(line.input) << ": "
        << unreadable << "\n";
    return ExitRefused;
  }
  // The names and the count first, from the module's reader (no pixel block
  // expanded), so that every target is checked before anything is written.
  const DocumentReading reading = ReadDocumentFile(line.input);
  if (reading.result != 0) {
    err << "mirelle: " << ShownPath(line.input) << ": "
        << RefusalText(DiagnoseFile(line.input, false).stop, reading.result,
                       reading.failedSelector, reading.message)
        << "\n";
    return ExitRefused;
  }
  // The canvas limits before the folder is made. Only the layer of --layer
  // is expanded when it is given.
  const int64_t expanded = line.layer >= 0 ? 1 : int64_t(reading.layers.size());
  // Of a file of ten layers, --layer 2 passes 1 here instead of 10, so the work limit weighs that
  // one layer. An empty text means that neither limit is exceeded.
  std::string refusal = CanvasAndWorkRefusal(
      expanded, reading.width, reading.height, line.maxPixels, line.maxWork);
  // Chosen before the PNG check can fill `refusal`: a canvas or work limit gives ExitRefused, a
  // size refused for PNG gives ExitCannotWrite.
  const int refusalStatus = refusal.empty() ? ExitCannotWrite : ExitRefused;
  if (refusal.empty()) refusal = PngSizeRefusal(reading.width, reading.height);
  if (!refusal.empty()) {
    err << "mirelle: " << ShownPath(line.input) << ": " << refusal << "\n";
    return refusalStatus;
  }
  const size_t count = reading.layers.size();
  // Of 3 layers, --layer 2 is the last and 3 a usage error; -1 passes, as it means all of them.
  if (line.layer >= 0 && size_t(line.layer) >= count) {
    err << "mirelle: --layer " << line.layer << ": " << ShownPath(line.input)
        << " has " << count << " layers (counted from 0)\n";
    return ExitUsage;
  }

  std::error_code failure;
  fs::create_directories(PathFromUtf8(line.output), failure);
  if (failure || !fs::is_directory(PathFromUtf8(line.output), failure)) {
    err << "mirelle: cannot make the folder " << ShownPath(line.output) << ": "
        << (failure ? failure.message() : std::string("it is not a folder"))
        << "\n";
    return ExitCannotWrite;
  }
  // One target per layer; "" for layers not exported.
  std::vector<std::string> targets(count);
  // The targets are checked in a pass of their own: if the one of layer 7 is refused, layers 0 to
  // 6 are not written either.
  for (size_t i = 0; i < count; ++i) {
    if (line.layer >= 0 && size_t(line.layer) != i) continue;
    targets[i] = Utf8FromPath(
        PathFromUtf8(line.output) /
        PathFromUtf8(LayerFileName(i, count, reading.layers[i].name)));
    // The names are the tool's, made from the file: a link planted at one
    // is refused, never written through.
    std::string problem;
    if (CheckOutputTarget(targets[i], line.force, problem,
                          LinkPolicy::Refuse) != WriteStatus::Written) {
      err << "mirelle: " << problem << "; nothing written\n";
      return ExitCannotWrite;
    }
  }

  // Each layer is written as it arrives, from the module's canvas itself.
  ModuleSession session;
  editor::OpenedImage image;
  Progress progress(err, ProgressWantedBy(line));
  // Declared after `progress`, so destroyed before it: the destructor's Finish still has a live
  // progress line to clear.
  Warnings warnings(err, line.quiet, &progress);
  int status = ExitSuccess;
  editor::OpenStream stream;
  stream.wantPixels = [&](int32_t index, const editor::OpenedLayer&) {
    // `count` comes from the first reading and `index` from the open sequence; the bound keeps a
    // layer the first reading did not list from reaching past the end of `targets`.
    return size_t(index) < count && !targets[size_t(index)].empty();
  };
  stream.pixels = [&](int32_t index, const editor::OpenedLayer&,
                      const uint8_t* argb) {
    const std::string& target = targets[size_t(index)];
    std::vector<uint8_t> png;
    std::string error;
    const bool encoded = EncodePng(image.width, image.height, argb,
                                   PixelOrder::Argb, png, error);
    progress.Clear();
    if (!encoded) {
      err << "mirelle: layer " << index << ": " << error << "\n";
    } else if (WriteFileAtomically(target, png, line.force, error, nullptr,
                                   LinkPolicy::Refuse) !=
               WriteStatus::Written) {
      err << "mirelle: " << error << "\n";
    } else {
      if (!line.quiet)
        err << "wrote " << ShownPath(target) << " (" << image.width << " x "
            << image.height << ")\n";
      return true;
    }
    // Encoding and writing failures both end here: `status` keeps the outcome for after the
    // stream, and false tells the stream that the layer failed.
    status = ExitCannotWrite;
    return false;
  };
  stream.started = [&](const editor::OpenedImage& described, int32_t) {
    // The size the pixels come in, for the encoder above.
    image.width = described.width;
    image.height = described.height;
    return true;
  };
  const CanvasLimits limits{line.maxPixels, true, line.maxWork, expanded};
  if (const int opened =
          StreamDocument(session, line.input, limits, stream, image, err,
                         &progress, "writing", &warnings)) {
    return opened;
  }
  // A failure inside `pixels` is returned here if StreamDocument itself reported none.
  if (status != ExitSuccess) return status;
  if (count == 0 && !line.quiet) {
    err << ShownPath(line.input) << " has no layers; nothing written\n";
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
