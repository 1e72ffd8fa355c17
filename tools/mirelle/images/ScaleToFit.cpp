/*
 * Shrinks an image to a given longest side in one pass over its rows, holding one source row and
 * one target row of sums besides the result. FittedSize settles the target size first; the
 * callback form of ScaleToFit averages into it, and the vector form only wraps its buffer in such
 * a callback.
 */
#include "tools/mirelle/images/ScaleToFit.h"

#include <algorithm>
#include <cmath>

namespace mirelle::tool {

void FittedSize(int32_t width, int32_t height, int32_t maxSide,
                int32_t& fittedWidth, int32_t& fittedHeight) {
  const int32_t longest = std::max(width, height);
  if (longest <= maxSide) {
    fittedWidth = width;
    fittedHeight = height;
    return;
  }
  // Rounded to the nearest pixel, with the product in 64 bits: 1000 x 300 at 256 gives 256 x 77
  // (from 76.8). The lower bound of 1 keeps the short side of 4000 x 3 from becoming 0.
  fittedWidth = std::max<int32_t>(
      1, int32_t((int64_t(width) * maxSide + longest / 2) / longest));
  fittedHeight = std::max<int32_t>(
      1, int32_t((int64_t(height) * maxSide + longest / 2) / longest));
}

RgbaImage ScaleToFit(int32_t width, int32_t height, const RowSource& rows,
                     int32_t maxSide) {
  RgbaImage scaled;
  FittedSize(width, height, maxSide, scaled.width, scaled.height);
  const size_t tw = size_t(scaled.width);
  scaled.rgba.assign(tw * size_t(scaled.height) * 4, 0);
  if (scaled.width == width && scaled.height == height) {
    for (int32_t y = 0; y < height; ++y) {
      rows(y, scaled.rgba.data() + size_t(y) * tw * 4);
    }
    return scaled;
  }
  std::vector<uint8_t> row(size_t(width) * 4);
  // One target row of sums at a time: premultiplied colour, transparency,
  // count of source pixels.
  std::vector<double> sums(tw * 5);
  int32_t sourceRow = 0;
  for (int32_t ty = 0; ty < scaled.height; ++ty) {
    std::fill(sums.begin(), sums.end(), 0.0);
    // The last band ends at `height`, so no source row is left out: 5 rows into 2 give rows 0-1
    // and 2-4.
    const int32_t rowEnd = int32_t((int64_t(ty) + 1) * height / scaled.height);
    for (; sourceRow < rowEnd; ++sourceRow) {
      rows(sourceRow, row.data());
      for (int32_t sx = 0; sx < width; ++sx) {
        const size_t tx = size_t(int64_t(sx) * scaled.width / width);
        const uint8_t* p = row.data() + size_t(sx) * 4;
        double* s = &sums[tx * 5];
        const double alpha = p[3];
        s[0] += p[0] * alpha;
        s[1] += p[1] * alpha;
        s[2] += p[2] * alpha;
        s[3] += alpha;
        s[4] += 1;
      }
    }
    uint8_t* out = scaled.rgba.data() + size_t(ty) * tw * 4;
    for (size_t tx = 0; tx < tw; ++tx) {
      const double* s = &sums[tx * 5];
      // Without any opacity the pixel keeps its zeros, and the divisions below never see a zero
      // divisor.
      if (s[4] == 0 || s[3] == 0) continue;
      for (int c = 0; c < 3; ++c) {
        // Opaque red beside a fully transparent pixel: 255 * 255 / 255 keeps red at 255, while
        // transparency becomes 255 / 2, rounded to 128.
        out[tx * 4 + size_t(c)] = uint8_t(std::lround(s[c] / s[3]));
      }
      out[tx * 4 + 3] = uint8_t(std::lround(s[3] / s[4]));
    }
  }
  return scaled;
}

RgbaImage ScaleToFit(const std::vector<uint8_t>& rgba, int32_t width,
                     int32_t height, int32_t maxSide) {
  const size_t rowBytes = size_t(width) * 4;
  return ScaleToFit(
      width, height,
      [&](int32_t y, uint8_t* row) {
        std::copy_n(rgba.data() + size_t(y) * rowBytes, rowBytes, row);
      },
      maxSide);
}

}  // namespace mirelle::tool
