// ValidateStart and EstimateStart of the save sequence.
#include <cstdlib>

#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {

Result ValidateStartHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
  block->pixelData = nullptr;
  switch (block->imageMode) {
    case ModeBitmap:
    case ModeIndexed:
    case ModeMultichannel:
    case ModeDuotone:
    case ModeGray16:
    case ModeRgb48:
    case ModeLab48:
    case ModeCmyk64:
    case ModeDeepMultichannel:
    case ModeDuotone16:
    case ModeRgb96:
    case ModeGray32:
      state.host.messages.Record("cannot convert color space");
      return WriteFailed;
    default:
      return NoError;
  }
}

Result EstimateStartHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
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
