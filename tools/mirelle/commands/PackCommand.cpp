/*
 * Builds a Mirelle file from PNG files, one layer per input. RunPack reads the inputs and their
 * settings, hands them to PackLayers, checks the limits on the resulting document and then runs
 * SaveDocument. During the save `prepareLayer` gets a layer's index and passes it to
 * PackLayers::Prepare, so the pixels are made layer by layer. `current` and `preparation` carry
 * what happened there to the error messages after the save.
 */
#include <algorithm>
#include <ostream>

#include "document/FileFormat.h"
#include "host/Protocol.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/files/ExtensionWarning.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/PackDocument.h"
#include "tools/mirelle/sequences/SaveDocument.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {

int RunPack(const CommandLine& line, std::ostream& out, std::ostream& err) {
  // The target was checked before the work (RunCommand).
  WarnOfExtension(line.output, ".mirl", "a Mirelle file", line.quiet, err);
  std::vector<PackInput> inputs;
  // The inputs' bytes and sizes first: the limits are checked before any
  // PNG is decoded, and each is decoded only when the save asks for it.
  Progress progress(err, ProgressWantedBy(line));
  for (size_t i = 0; i < line.inputs.size(); ++i) {
    progress.Update("reading", int64_t(i), int64_t(line.inputs.size()));
    const std::string& path = line.inputs[i];
    std::vector<uint8_t> bytes;
    PackInput input;
    std::string error;
    if (!ReadInputFile(path, bytes, error)) {
      progress.Clear();
      err << "mirelle: " << error << "\n";
      return ExitRefused;
    }
    if (!ReadPackInput(std::move(bytes), input, error)) {
      progress.Clear();
      err << "mirelle: " << ShownPath(path) << ": not a usable PNG: " << error
          << "\n";
      return ExitRefused;
    }
    input.shownPath = ShownPath(path);
    // The option lists run parallel to the inputs and may be shorter: with one name and three
    // files, the second and third are named after their paths.
    input.name = i < line.names.size() ? line.names[i]
                                       : LayerNameFromPath(ArgumentName(path));
    // The cast keeps 8 bits, so values must be 0 to 255 by now: 256 would come out as 0.
    if (i < line.opacities.size()) input.opacity = uint8_t(line.opacities[i]);
    if (i < line.blends.size()) {
      input.mode =
          BlendModeFromName(line.blends[i]).value_or(BlendMode::Normal);
    }
    // `hidden` holds input indexes, not flags: {0, 2} hides the first and third, and a repeated
    // index changes nothing.
    input.visible = std::find(line.hidden.begin(), line.hidden.end(), int(i)) ==
                    line.hidden.end();
    inputs.push_back(std::move(input));
  }
  progress.Clear();
  progress.StepDone("reading");

  ModuleSession session;
  // `inputs` is moved away here; later messages take the path from `line.inputs`, which has the
  // same order.
  PackLayers layers(std::move(inputs), session.Keys());
  const editor::SaveImage& document = layers.Document();
  const std::string refusal =
      CanvasAndWorkRefusal(int64_t(document.layers.size()), document.width,
                           document.height, line.maxPixels, line.maxWork);
  if (!refusal.empty()) {
    err << "mirelle: " << ShownOutput(line.output) << ": " << refusal << "\n";
    return ExitRefused;
  }
  std::string preparation;
  size_t current = 0;
  editor::SaveOptions options;
  options.prepareLayer = [&](size_t index) {
    current = index;
    return layers.Prepare(index, preparation);
  };
  editor::SaveOutcome outcome;
  // Requests less grants is the number refused so far: 9 asked and 8 granted make 1. It is taken
  // before the save, so that only a higher number afterwards points to a buffer refused during it.
  const int64_t refusedBefore =
      session.Editor().BufferRequests() - session.Editor().BuffersGranted();
  if (const int status =
          SaveDocument(session, document, line.output, line.force, outcome, err,
                       options, &out, &progress)) {
    // A failed Prepare explains itself through `preparation`. Otherwise a layer is named only if
    // the failed selector lies between WriteLayerStart and WriteLayerFinish, with `current` as the
    // layer last prepared; other failures add nothing here.
    if (outcome.preparationFailed) {
      err << "mirelle: " << preparation << "\n";
    } else if (outcome.failedSelector >= WriteLayerStart &&
               outcome.failedSelector <= WriteLayerFinish &&
               current < document.layers.size()) {
      // The module says only that it could not go on; a buffer the editor
      // could not grant says that memory ran out.
      const editor::Editor& editor = session.Editor();
      const bool refused =
          editor.BufferRequests() - editor.BuffersGranted() > refusedBefore;
      err << "mirelle: layer " << current << " ("
          << ShownPath(line.inputs[current]) << "): "
          << (refused ? "out of memory for its pixels (the editor could not "
                        "grant the module's buffer)"
                      : "the module could not save it")
          << "\n";
    }
    return status;
  }
  if (!line.quiet)
    err << "wrote " << ShownOutput(line.output) << " (" << document.width
        << " x " << document.height << ", " << document.layers.size()
        << " layers)\n";
  // The longer side decides. The line above gives the document's own size, so this note tells the
  // user that the stored layers are smaller.
  if (std::max(document.width, document.height) > format::MaxStoredSide &&
      !line.quiet) {
    err << "  the module stores layers at most " << format::MaxStoredSide
        << " pixels on a side, so the file holds them scaled down\n";
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
