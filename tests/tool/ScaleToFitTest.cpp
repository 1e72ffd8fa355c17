// Previews: the fitted size, and averages that transparent pixels lend no
// colour to.
#include <gtest/gtest.h>

#include "tools/mirelle/images/ScaleToFit.h"

using namespace mirelle::tool;

namespace {

TEST(ScaleToFit, SizesKeepTheAspectAndNeverGrow) {
  const struct {
    int32_t width, height, side, fittedWidth, fittedHeight;
  } cases[] = {{64, 48, 256, 64, 48},       {2400, 1000, 256, 256, 107},
               {1000, 2400, 256, 107, 256}, {5000, 1, 256, 256, 1},
               {256, 256, 256, 256, 256},   {3, 2, 1, 1, 1}};
  for (const auto& c : cases) {
    int32_t w = 0, h = 0;
    FittedSize(c.width, c.height, c.side, w, h);
    EXPECT_EQ(w, c.fittedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.fittedHeight) << c.width << "x" << c.height;
  }
}

TEST(ScaleToFit, TransparentPixelsLendNoColour) {
  // 2 x 1: opaque red beside transparent green, into one pixel.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 0};
  const RgbaImage one = ScaleToFit(rgba, 2, 1, 1);
  ASSERT_EQ(one.width, 1);
  ASSERT_EQ(one.height, 1);
  EXPECT_EQ(one.rgba, (std::vector<uint8_t>{255, 0, 0, 128}));
  // All transparent stays all zero.
  const RgbaImage clear = ScaleToFit(std::vector<uint8_t>(16 * 4, 0), 4, 4, 2);
  EXPECT_EQ(clear.rgba, std::vector<uint8_t>(2 * 2 * 4, 0));
}

TEST(ScaleToFit, EachTargetPixelAveragesItsBlock) {
  // 4 x 2 into 2 x 1: each half averaged.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t v = uint8_t(x < 2 ? 10 * (x + 2 * y) : 200);
      for (const uint8_t sample : {v, v, v, uint8_t(255)}) {
        rgba.push_back(sample);
      }
    }
  }
  const RgbaImage half = ScaleToFit(rgba, 4, 2, 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  // (0 + 10 + 20 + 30) / 4 = 15
  EXPECT_EQ(half.rgba,
            (std::vector<uint8_t>{15, 15, 15, 255, 200, 200, 200, 255}));
}

}  // namespace
