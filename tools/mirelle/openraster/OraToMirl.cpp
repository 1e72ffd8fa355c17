#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "document/FileFormat.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/openraster/OraArchive.h"
#include "tools/mirelle/openraster/OraComposite.h"
#include "tools/mirelle/openraster/OraConvert.h"
#include "tools/mirelle/openraster/OraMergePlan.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/SaveDocument.h"

namespace mirelle::tool {
namespace {

// The one way out for the conversion's warnings: each names the input.
WarningSink ConversionWarnings(const Conversion& job, std::ostream& err) {
  if (job.quiet) return [](const std::string&) {};
  return [&job, &err](const std::string& warning) {
    err << "mirelle: warning: " << job.input << ": " << warning << "\n";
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
  if (!job.replace && PathExists(job.output)) {
    err << "mirelle: " << job.output << " exists (use --force to replace it)\n";
    return ExitCannotWrite;
  }
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(job.input, ignored)) {
    err << "mirelle: cannot read " << job.input << "\n";
    return ExitRefused;
  }
  ZipReader zip;
  OraStack stack;
  std::string error;
  if (!ReadOraArchive(job.input, zip, stack, error, job.maxPixels)) {
    err << "mirelle: " << job.input << ": " << error << "\n";
    return ExitRefused;
  }
  const WarningSink warn = ConversionWarnings(job, err);
  for (const std::string& warning : stack.warnings) warn(warning);
  if (IsLinearLight(stack.eotf)) {
    warn("a MyPaint document composited in linear light (mypaint:eotf=\"" +
         stack.eotf +
         "\"): its layers are kept and composited as stored, so blended "
         "and partly transparent pixels look different than in MyPaint");
  }
  const std::vector<PlannedLayer> planned =
      PlanLayers(stack, job.keepLayers, warn);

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
  Progress progress(err, job.showProgress);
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
                                  outcome, err, options);
  progress.Clear();
  if (outcome.preparationFailed) {
    err << "mirelle: " << job.input << ": " << layerError << "\n";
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
