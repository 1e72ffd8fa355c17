#include <algorithm>
#include <filesystem>
#include <ostream>

#include "document/FileFormat.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/openraster/OraArchive.h"
#include "tools/mirelle/openraster/OraBlendModes.h"
#include "tools/mirelle/openraster/OraConvert.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/SaveDocument.h"

namespace mirelle::tool {

int ConvertOraToMirl(const Conversion& job, std::ostream& err) {
  std::string problem;
  if (CheckOutputTarget(job.output, job.replace, problem) !=
      WriteStatus::Written) {
    err << "mirelle: " << problem << "\n";
    return ExitCannotWrite;
  }
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(PathFromUtf8(job.input), ignored)) {
    err << "mirelle: cannot read " << ShownPath(job.input) << "\n";
    return ExitRefused;
  }
  ZipReader zip;
  OraStack stack;
  std::string error;
  if (!ReadOraArchive(job.input, zip, stack, error)) {
    err << "mirelle: " << ShownPath(job.input) << ": " << EscapedText(error)
        << "\n";
    return ExitRefused;
  }
  if (const std::string refusal =
          CanvasLimitRefusal(stack.width, stack.height, job.maxPixels);
      !refusal.empty()) {
    err << "mirelle: " << ShownPath(job.input) << ": " << refusal << "\n";
    return ExitRefused;
  }
  for (const std::string& warning : stack.warnings) {
    err << "mirelle: warning: " << ShownPath(job.input) << ": "
        << EscapedText(warning) << "\n";
  }

  ModuleSession session;
  editor::SaveImage document;
  document.mode = 3;  // RGB, 8 bits, transparency in the fourth plane
  document.depth = 8;
  document.planes = 4;
  document.transparencyPlane = 3;
  document.width = stack.width;
  document.height = stack.height;
  for (const OraLayer& layer : stack.layers) {
    const auto mode = BlendModeFromCompositeOp(layer.compositeOp);
    if (!mode) {
      err << "mirelle: warning: " << ShownPath(job.input) << ": layer "
          << QuotedText(layer.name) << ": composite-op "
          << QuotedText(layer.compositeOp)
          << " is none of the nine modes; taken as normal\n";
    }
    editor::SaveLayer saved;
    saved.name = layer.name;
    saved.visible = layer.visible;
    saved.opacity = layer.opacity;
    saved.blendKey =
        BlendModeKey(mode.value_or(BlendMode::Normal), session.Keys());
    document.layers.push_back(std::move(saved));
  }

  // One layer's pixels at a time: each decoded when the save sequence
  // reaches it, the one before released.
  Progress progress(err, job.showProgress);
  const int64_t total = int64_t(stack.layers.size());
  editor::SaveOptions options;
  std::string layerError;
  options.prepareLayer = [&](size_t index) {
    progress.Update("converting", int64_t(index), total);
    if (index > 0) document.layers[index - 1].samples = {};
    const OraLayer& layer = stack.layers[index];
    if (!ReadLayerPixels(zip, stack, layer, document.layers[index].samples,
                         layerError)) {
      layerError = "layer " + QuotedText(layer.name) + ": " + layerError;
      return false;
    }
    return true;
  };
  editor::SaveOutcome outcome;
  const int status = SaveDocument(session, document, job.output, job.replace,
                                  outcome, err, options, job.standardOutput);
  progress.Clear();
  if (outcome.preparationFailed) {
    err << "mirelle: " << ShownPath(job.input) << ": "
        << EscapedText(layerError) << "\n";
    return ExitRefused;
  }
  if (status != ExitSuccess) return status;
  if (job.quiet) return ExitSuccess;
  err << "wrote " << ShownOutput(job.output) << " (" << document.width << " x "
      << document.height << ", " << document.layers.size() << " layers)\n";
  if (std::max(document.width, document.height) > format::MaxStoredSide) {
    err << "  the module stores layers at most " << format::MaxStoredSide
        << " pixels on a side, so the file holds them scaled down\n";
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
