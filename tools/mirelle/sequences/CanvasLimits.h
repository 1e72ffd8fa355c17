// Limits checked before any pixel work: a canvas the tool would not finish
// is refused while nothing is expanded yet, with the reason.
#pragma once

#include <cstdint>
#include <string>

namespace mirelle::tool {

// Canvases above this many pixels are refused unless --max-pixels raises the
// limit: 2^28 (16384 x 16384), the order image libraries limit to by
// default. Its RGBA canvas is 1 GiB.
constexpr int64_t DefaultMaxPixels = int64_t(1) << 28;

// "" when a canvas of width x height pixels is within `maxPixels`, else the
// reason ("the canvas of ... is above the limit of ...").
std::string CanvasLimitRefusal(int32_t width, int32_t height,
                               int64_t maxPixels);

}  // namespace mirelle::tool
