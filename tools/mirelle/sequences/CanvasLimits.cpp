#include "tools/mirelle/sequences/CanvasLimits.h"

namespace mirelle::tool {

std::string CanvasLimitRefusal(int32_t width, int32_t height,
                               int64_t maxPixels) {
  // Both sides are below 2^31, so the product fits in 64 bits.
  const int64_t pixels = int64_t(width) * int64_t(height);
  if (pixels <= maxPixels) return "";
  return "the canvas of " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels (" + std::to_string(pixels) +
         ") is above the limit of " + std::to_string(maxPixels) +
         " pixels; --max-pixels N raises it";
}

}  // namespace mirelle::tool
