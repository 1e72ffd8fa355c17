#include <algorithm>
#include <ostream>

#include "document/FileFormat.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/sequences/PackDocument.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/sequences/SaveDocument.h"
#include "tools/mirelle/files/TextSafety.h"

namespace mirelle::tool {

int RunPack(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::vector<PackInput> inputs;
  // The save sequence gives no sign between its layers: the line counts
  // the inputs read.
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
    if (!DecodePng(bytes, input.image, error)) {
      progress.Clear();
      err << "mirelle: " << ShownPath(path) << ": not a usable PNG: " << error
          << "\n";
      return ExitRefused;
    }
    input.name = i < line.names.size() ? line.names[i]
                                       : LayerNameFromPath(ArgumentName(path));
    if (i < line.opacities.size()) input.opacity = uint8_t(line.opacities[i]);
    if (i < line.blends.size()) {
      input.mode =
          BlendModeFromName(line.blends[i]).value_or(BlendMode::Normal);
    }
    input.visible = std::find(line.hidden.begin(), line.hidden.end(), int(i)) ==
                    line.hidden.end();
    inputs.push_back(std::move(input));
  }
  progress.Clear();
  progress.StepDone("reading");

  ModuleSession session;
  const editor::SaveImage document = BuildPackImage(inputs, session.Keys());
  const std::string refusal =
      CanvasLimitRefusal(document.width, document.height, line.maxPixels);
  if (!refusal.empty()) {
    err << "mirelle: " << ShownOutput(line.output) << ": " << refusal << "\n";
    return ExitRefused;
  }
  editor::SaveOutcome outcome;
  if (const int status =
          SaveDocument(session, document, line.output, line.force, outcome, err,
                       {}, &out, &progress)) {
    return status;
  }
  if (!line.quiet)
    err << "wrote " << ShownOutput(line.output) << " (" << document.width
        << " x " << document.height << ", " << document.layers.size()
        << " layers)\n";
  if (std::max(document.width, document.height) > format::MaxStoredSide &&
      !line.quiet) {
    err << "  the module stores layers at most " << format::MaxStoredSide
        << " pixels on a side, so the file holds them scaled down\n";
  }
  return ExitSuccess;
}

}  // namespace mirelle::tool
