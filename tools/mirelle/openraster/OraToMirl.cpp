#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "document/FileFormat.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/openraster/OraArchive.h"
#include "tools/mirelle/openraster/OraComposite.h"
#include "tools/mirelle/openraster/OraConvert.h"
#include "tools/mirelle/openraster/OraMergePlan.h"
#include "tools/mirelle/sequences/SaveDocument.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {
namespace {

// Warnings that say the same of different layers are of one kind: the
// text with its quoted names and its numbers left out.
std::string KindOf(const std::string& warning) {
  std::string kind;
  bool quoted = false;
  for (char c : warning) {
    if (c == '"') {
      quoted = !quoted;
      kind += c;
    } else if (!quoted && !std::isdigit(static_cast<unsigned char>(c))) {
      kind += c;
    }
  }
  return kind;
}

// The one way out for the conversion's warnings: each names the input, and
// they are counted by kind.
WarningSink ConversionWarnings(const Conversion& job, Warnings& warnings) {
  return [&job, &warnings](const std::string& warning) {
    warnings.Warn(KindOf(warning),
                  ShownPath(job.input) + ": " + EscapedText(warning));
  };
}

// MyPaint 2 composites in linear light when the transfer function is not
// 1.0; every other reader, and the editor, composites the stored samples.
bool IsLinearLight(const std::string& eotf) {
  if (eotf.empty()) return false;
  char* end = nullptr;
  const double value = std::strtod(eotf.c_str(), &end);
  return !(end != eotf.c_str() && *end == '\0' && value == 1.0);
}

}  // namespace

int ConvertOraToMirl(const Conversion& job, std::ostream& err,
                     const std::function<void(int64_t heldBytes)>& probe) {
  // The target was checked before the work (RunCommand) and is checked
  // again as the file is put in place.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(PathFromUtf8(job.input), ignored)) {
    err << "mirelle: cannot read " << ShownPath(job.input) << "\n";
    return ExitRefused;
  }
  ZipReader zip;
  OraStack stack;
  std::string error;
  if (!ReadOraArchive(job.input, zip, stack, error, job.maxPixels)) {
    err << "mirelle: " << ShownPath(job.input) << ": " << EscapedText(error)
        << "\n";
    return ExitRefused;
  }
  Warnings warnings(err, job.quiet);
  const WarningSink warn = ConversionWarnings(job, warnings);
  for (const std::string& warning : stack.warnings) warn(warning);
  if (IsLinearLight(stack.eotf)) {
    warn("a MyPaint document composited in linear light (mypaint:eotf=\"" +
         stack.eotf +
         "\"): its layers are kept and composited as stored, so blended "
         "and partly transparent pixels look different than in MyPaint");
  }
  const std::vector<PlannedLayer> planned =
      PlanLayers(stack, job.keepLayers, warn);
  // Every source layer is decoded onto the canvas and every layer written
  // is a canvas: bounded for the whole file before any pixel work.
  const int64_t planes = int64_t(stack.layers.size()) + int64_t(planned.size());
  if (const std::string refusal =
          LayerWorkRefusal(planes, stack.width, stack.height, job.maxWork);
      !refusal.empty()) {
    err << "mirelle: " << ShownPath(job.input) << ": " << refusal << "\n";
    return ExitRefused;
  }

  ModuleSession session;
  editor::SaveImage document;
  document.mode = 3;  // RGB, 8 bits, transparency in the fourth plane
  document.depth = 8;
  document.planes = 4;
  document.transparencyPlane = 3;
  document.width = stack.width;
  document.height = stack.height;
  for (const PlannedLayer& layer : planned) {
    editor::SaveLayer saved;
    saved.name = layer.name;
    saved.visible = layer.visible;
    saved.opacity = layer.opacity;
    saved.blendKey = BlendModeKey(layer.mode, session.Keys());
    document.layers.push_back(std::move(saved));
  }

  // One layer's pixels at a time: each decoded (or composited) when the
  // save sequence reaches it, the one before released with its capacity.
  Progress progress(err, job.progress);
  const int64_t total = int64_t(planned.size());
  editor::SaveOptions options;
  std::string layerError;
  options.prepareLayer = [&](size_t index) {
    progress.Update("converting", int64_t(index), total);
    if (index > 0) {
      std::vector<uint8_t>().swap(document.layers[index - 1].samples);
    }
    if (!RenderPlannedLayer(zip, stack, planned[index], job.maxPixels,
                            document.layers[index].samples, layerError)) {
      return false;
    }
    if (probe) {
      int64_t held = 0;
      for (const editor::SaveLayer& layer : document.layers) {
        held += int64_t(layer.samples.capacity());
      }
      probe(held);
    }
    return true;
  };
  editor::SaveOutcome outcome;
  const int status = SaveDocument(session, document, job.output, job.replace,
                                  outcome, err, options, job.standardOutput);
  progress.Clear();
  warnings.Finish();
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
