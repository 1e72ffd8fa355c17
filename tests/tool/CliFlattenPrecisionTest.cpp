// Flattening keeps 16 bits per sample between layers; its results stay
// within one level of compositing with the whole canvas in floating point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "tools/mirelle/images/Composite.h"

using namespace mirelle::tool;

namespace {

using Bytes = std::vector<uint8_t>;

// The same formulas with a floating-point canvas, rounded once at the end.
Bytes FlattenInFloat(size_t count, const std::vector<CompositeLayer>& layers) {
  std::vector<float> canvas(count * 4, 0.0f);
  for (const CompositeLayer& layer : layers) {
    if (!layer.visible || layer.opacity == 0) continue;
    const float opacity = float(layer.opacity) / 255.0f;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* source = layer.pixels + i * 4;
      const float as = float(source[0]) / 255.0f * opacity;
      if (as <= 0.0f) continue;
      float* backdrop = &canvas[i * 4];
      const float ab = backdrop[3];
      const float ao = as + ab * (1.0f - as);
      for (int c = 0; c < 3; ++c) {
        const float cs = float(source[c + 1]) / 255.0f;
        const float cb = backdrop[c];
        const float mixed =
            (1.0f - ab) * cs + ab * BlendChannel(layer.mode, cb, cs);
        backdrop[c] = (as * mixed + (1.0f - as) * ab * cb) / ao;
      }
      backdrop[3] = ao;
    }
  }
  Bytes rgba(count * 4);
  auto byte = [](float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (size_t i = 0; i < count; ++i) {
    const bool empty = canvas[i * 4 + 3] <= 0.0f;
    for (int c = 0; c < 3; ++c)
      rgba[i * 4 + c] = empty ? 0 : byte(canvas[i * 4 + c]);
    rgba[i * 4 + 3] = byte(canvas[i * 4 + 3]);
  }
  return rgba;
}

TEST(CliFlattenPrecision, EveryModeWithinOneLevelOfAFloatingPointCanvas) {
  // Eight layers of random pixels over 4096 pixels, in every blend mode in
  // turn, some with low transparency and opacity.
  constexpr size_t Pixels = 4096;
  std::mt19937 random(14);
  for (int mode = 0; mode < BlendModeCount; ++mode) {
    SCOPED_TRACE(BlendModeName(BlendMode(mode)));
    std::vector<Bytes> pixels(8, Bytes(Pixels * 4));
    std::vector<CompositeLayer> layers;
    for (size_t k = 0; k < pixels.size(); ++k) {
      for (uint8_t& byte : pixels[k]) byte = uint8_t(random());
      const uint8_t opacity =
          k % 3 == 2 ? uint8_t(random() % 16) : uint8_t(random());
      layers.push_back(
          {pixels[k].data(), true, opacity,
           BlendMode(k == 0 ? 0 : (mode + int(k)) % BlendModeCount)});
    }
    const Bytes ours = FlattenLayers(int32_t(Pixels), 1, layers);
    const Bytes reference = FlattenInFloat(Pixels, layers);
    int worst = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      worst = std::max(worst, std::abs(int(ours[i]) - int(reference[i])));
    }
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
