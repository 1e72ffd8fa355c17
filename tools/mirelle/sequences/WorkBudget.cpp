/*
 * Sums pixel work in 64 bits, stopping at the largest value, and words the refusal when the sum
 * passes the limit.
 */
#include "tools/mirelle/sequences/WorkBudget.h"

#include <limits>

namespace mirelle::tool {

void WorkBudget::Add(int64_t pixels, int64_t count) {
  constexpr int64_t Most = std::numeric_limits<int64_t>::max();
  if (pixels <= 0 || count <= 0) return;
  // Dividing first finds an overflow without causing one; the return above rules out a zero count.
  const int64_t added = pixels > Most / count ? Most : pixels * count;
  // The sum is never negative, so this subtraction cannot overflow.
  m_work = added > Most - m_work ? Most : m_work + added;
}

std::string WorkBudget::Refusal(const std::string& what) const {
  if (!Exceeded()) return "";
  return "the work of " + what + " (" + std::to_string(m_work) +
         " pixels to expand and composite) is above the limit of " +
         std::to_string(m_max) + " pixels; --max-work PIXELS raises it";
}

std::string LayerWorkRefusal(int64_t layers, int32_t width, int32_t height,
                             int64_t maxWork) {
  WorkBudget budget(maxWork);
  // Widened before multiplying, as 65536 x 65536 does not fit in 32 bits.
  budget.Add(int64_t(width) * int64_t(height), layers);
  return budget.Refusal(std::to_string(layers) + " layers of " +
                        std::to_string(width) + " x " + std::to_string(height) +
                        " pixels");
}

std::string CanvasAndWorkRefusal(int64_t layers, int32_t width, int32_t height,
                                 int64_t maxPixels, int64_t maxWork) {
  // The canvas refusal wins when both limits are passed.
  const std::string canvas = CanvasLimitRefusal(width, height, maxPixels);
  return canvas.empty() ? LayerWorkRefusal(layers, width, height, maxWork)
                        : canvas;
}

}  // namespace mirelle::tool
