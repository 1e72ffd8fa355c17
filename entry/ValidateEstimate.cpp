// ValidateStart and EstimateStart of the save sequence.
#include <cstdlib>

#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {

Result ValidateStart() {
  HostCallBlock* block = State().callBlock;
  block->pixelData = nullptr;
  switch (block->imageMode) {
    case 0: case 2: case 7: case 8: case 10: case 11: case 12:
    case 13: case 14: case 15: case 16: case 17:
      RecordError("cannot convert color space");
      return WriteFailed;
    default:
      return NoError;
  }
}

Result EstimateStart() {
  HostCallBlock* block = State().callBlock;
  block->pixelData = nullptr;
  // Saturates instead of wrapping: a wrapped 32-bit product could report a
  // negative or tiny size for a huge image.
  int64_t bytes = int64_t(block->layerIndex) * block->imageWidth;  // exact
  const int64_t height = block->imageHeight;
  if (bytes != 0 && std::llabs(height) > INT64_MAX / std::llabs(bytes)) {
    // Even 64 bits would overflow: only the sign of the product matters.
    bytes = (bytes > 0) == (height > 0) ? INT64_MAX : -1;
  } else {
    bytes *= height;
  }
  const int64_t limit = INT32_MAX / 4;
  if (bytes > limit) {
    bytes = INT32_MAX;
  } else if (bytes < 0) {
    bytes = 0;
  } else {
    bytes *= 4;
  }
  block->minDataBytes = int32_t(bytes);
  block->maxDataBytes = int32_t(bytes);
  return NoError;
}

}  // namespace mirelle
