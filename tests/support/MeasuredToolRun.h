// The tool run in this process with what it held measured: the peak of the
// canvases our side keeps, and of those with every editor buffer, counted
// by our editor's ledger from the start of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/HeldCanvas.h"
#include "tests/support/ToolRun.h"

namespace mirelle::testing {

struct MeasuredOutcome : ToolOutcome {
  int64_t heldPeak = 0;   // our side's canvases
  int64_t totalPeak = 0;  // those and every editor buffer
};

inline MeasuredOutcome RunToolMeasured(const std::vector<std::string>& args) {
  using editor::CanvasLedger;
  MeasuredOutcome outcome;
  CanvasLedger::ResetPeak();
  const int64_t before = CanvasLedger::PeakWithBuffersBytes();
  const int64_t heldBefore = CanvasLedger::LiveBytes();
  static_cast<ToolOutcome&>(outcome) = RunTool(args);
  outcome.heldPeak = CanvasLedger::PeakBytes() - heldBefore;
  outcome.totalPeak = CanvasLedger::PeakWithBuffersBytes() - before;
  return outcome;
}

}  // namespace mirelle::testing
