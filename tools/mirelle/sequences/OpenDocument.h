// Opening a file through the module for the subcommands that use pixels,
// each layer handed on as it arrives so that no more than the layer in hand
// is held besides what the subcommand builds.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "editor/OpenSession.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/sequences/CanvasLimits.h"
#include "tools/mirelle/sequences/ModuleSession.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace mirelle::tool {

// What is refused once ReadStart has described the canvas, before any layer
// is expanded.
struct CanvasLimits {
  int64_t maxPixels = DefaultMaxPixels;
  bool writtenAsPng = false;  // the canvas must fit in a PNG
  // Every layer is expanded to the canvas: the layer count times the canvas
  // is the work, refused above this.
  int64_t maxWork = DefaultMaxWork;
  // How many layers are expanded, when fewer than all are asked for (export
  // --layer N); -1: every layer.
  int64_t layersExpanded = -1;
};

// Runs the open sequence on `path`, with `stream` seeing each step. Returns
// ExitSuccess; ExitRefused after printing why (missing file, the module's
// refusal, a canvas above the pixel limit or work above the budget);
// ExitCannotWrite when the canvas
// cannot be written as PNG. A stop that `stream` asked for is ExitSuccess:
// the subcommand knows why it stopped. With an enabled `progress`, each
// layer the module hands over counts as `step` done.
int StreamDocument(ModuleSession& session, const std::string& path,
                   const CanvasLimits& limits, editor::OpenStream stream,
                   editor::OpenedImage& image, std::ostream& err,
                   Progress* progress = nullptr,
                   const std::string& step = "opening",
                   Warnings* warnings = nullptr);

// StreamDocument keeping every layer's pixels in `image` (the default
// limits): for work that needs all layers at once. It holds every layer, so
// a subcommand that can take them one at a time streams instead.
int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err,
                 Progress* progress = nullptr);

}  // namespace mirelle::tool
