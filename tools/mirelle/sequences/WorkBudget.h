// A budget for the work of a whole file, checked before any pixel work:
// the pixels to be expanded or composited, summed over every layer (or
// every archive entry). The canvas limit bounds one layer; a small file may
// still declare hundreds of layers on a large canvas, each within every
// per-layer limit, and this bounds their sum.
#pragma once

#include <cstdint>
#include <string>

#include "tools/mirelle/sequences/CanvasLimits.h"

namespace mirelle::tool {

// 32 full canvases at the default canvas limit (2^33 pixels): 130 layers of
// 8000 x 8000, or 1,100 of 2800 x 2800, pass; such work takes minutes.
// --max-work raises it.
constexpr int64_t DefaultMaxWork = int64_t(32) * DefaultMaxPixels;

class WorkBudget {
 public:
  explicit WorkBudget(int64_t maxWork = DefaultMaxWork) : m_max(maxWork) {}

  // Adds `count` planes of `pixels` pixels each (negative counts as 0); the
  // sum saturates instead of wrapping.
  void Add(int64_t pixels, int64_t count = 1);
  int64_t Work() const { return m_work; }
  int64_t Max() const { return m_max; }
  bool Exceeded() const { return m_work > m_max; }
  // "" within the budget, else "the work of WHAT (N pixels to expand and
  // composite) is above the limit of M pixels; --max-work PIXELS raises it".
  std::string Refusal(const std::string& what) const;

 private:
  int64_t m_max;
  int64_t m_work = 0;
};

// The budget's verdict on `layers` layers of a width x height canvas, each
// expanded to the canvas: "" or the refusal.
std::string LayerWorkRefusal(int64_t layers, int32_t width, int32_t height,
                             int64_t maxWork);
// The canvas limit (CanvasLimitRefusal), then the budget for `layers`
// layers of that canvas: "" or the first refusal.
std::string CanvasAndWorkRefusal(int64_t layers, int32_t width, int32_t height,
                                 int64_t maxPixels, int64_t maxWork);

}  // namespace mirelle::tool
