// Downscaling of a flattened image for previews: each target pixel the
// average of the source pixels it covers, weighted by their transparency so
// that transparent pixels lend no colour. Never enlarges.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mirelle/Png.h"

namespace mirelle::tool {

// The size that fits `maxSide` with the aspect ratio kept (each side at
// least 1 pixel); the image's own size when it already fits.
void FittedSize(int32_t width, int32_t height, int32_t maxSide,
                int32_t& fittedWidth, int32_t& fittedHeight);

// `rgba`: width x height pixels of red, green, blue, transparency.
RgbaImage ScaleToFit(const std::vector<uint8_t>& rgba, int32_t width,
                     int32_t height, int32_t maxSide);

}  // namespace mirelle::tool
