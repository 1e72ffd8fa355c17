// Downscaling of a flattened image for previews: each target pixel the
// average of the source pixels it covers, weighted by their transparency so
// that transparent pixels lend no colour. Never enlarges.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/mirelle/images/Png.h"

namespace mirelle::tool {

// The size that fits `maxSide` with the aspect ratio kept (each side at
// least 1 pixel); the image's own size when it already fits.
void FittedSize(int32_t width, int32_t height, int32_t maxSide,
                int32_t& fittedWidth, int32_t& fittedHeight);

// Fills `row` with row `y` of the source: width pixels of red, green,
// blue, transparency. Rows are asked for once each, top to bottom, so that
// the source need not be held at 8 bits as a whole.
using RowSource = std::function<void(int32_t y, uint8_t* row)>;

RgbaImage ScaleToFit(int32_t width, int32_t height, const RowSource& rows,
                     int32_t maxSide);
// `rgba`: width x height pixels of red, green, blue, transparency.
RgbaImage ScaleToFit(const std::vector<uint8_t>& rgba, int32_t width,
                     int32_t height, int32_t maxSide);

}  // namespace mirelle::tool
