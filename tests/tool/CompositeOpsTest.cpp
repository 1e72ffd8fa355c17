// Every OpenRaster operation against exact values (worked out in double
// precision by scripts/ora_reference.py, an implementation of its own of
// W3C "Compositing and Blending Level 1"), and the group canvas that
// composites whole layers with them.
#include <gtest/gtest.h>

#include "tools/mirelle/images/CompositeOps.h"
#include "tools/mirelle/images/GroupCanvas.h"
#include "tools/mirelle/openraster/OraBlendModes.h"

using namespace mirelle::tool;

namespace {

struct Expected {
  const char* op;
  Rgba out;
};

void ExpectTable(const Rgba& backdrop, const Rgba& source,
                 const std::vector<Expected>& table) {
  for (const Expected& row : table) {
    SCOPED_TRACE(row.op);
    const auto operation = OperationFromCompositeOp(row.op);
    ASSERT_TRUE(operation.has_value());
    const Rgba out = CompositePixel(*operation, backdrop, source);
    EXPECT_NEAR(out.r, row.out.r, 1e-8);
    EXPECT_NEAR(out.g, row.out.g, 1e-8);
    EXPECT_NEAR(out.b, row.out.b, 1e-8);
    EXPECT_NEAR(out.a, row.out.a, 1e-8);
  }
}

TEST(CompositeOps, EveryOperationGivesTheExactValues) {
  // A partly transparent backdrop and source, so that both the blend and
  // the compositing terms count.
  ExpectTable(
      {0.8, 0.4, 0.2, 0.75}, {0.3, 0.6, 0.9, 0.5},
      {
          {"svg:src-over", {0.514285714, 0.514285714, 0.600000000, 0.875}},
          {"svg:multiply", {0.488571429, 0.360000000, 0.291428571, 0.875}},
          {"svg:screen", {0.754285714, 0.582857143, 0.608571429, 0.875}},
          {"svg:overlay", {0.694285714, 0.462857143, 0.368571429, 0.875}},
          {"svg:darken", {0.514285714, 0.428571429, 0.300000000, 0.875}},
          {"svg:lighten", {0.728571429, 0.514285714, 0.600000000, 0.875}},
          {"svg:color-dodge", {0.814285714, 0.685714286, 0.642857143, 0.875}},
          {"svg:color-burn", {0.528571429, 0.257142857, 0.261904762, 0.875}},
          {"svg:hard-light", {0.591428571, 0.480000000, 0.574285714, 0.875}},
          {"svg:soft-light", {0.701142857, 0.448496188, 0.385028571, 0.875}},
          {"svg:difference", {0.600000000, 0.342857143, 0.514285714, 0.875}},
          {"svg:exclusion", {0.651428571, 0.480000000, 0.531428571, 0.875}},
          {"svg:plus", {0.814285714, 0.685714286, 0.642857143, 0.875}},
          {"krita:subtract", {0.600000000, 0.257142857, 0.214285714, 0.875}},
          {"svg:hue", {0.495000000, 0.495000000, 0.580714286, 0.875}},
          {"svg:saturation", {0.728571429, 0.428571429, 0.300000000, 0.875}},
          {"svg:color", {0.495000000, 0.495000000, 0.580714286, 0.875}},
          {"svg:luminosity", {0.747857143, 0.447857143, 0.319285714, 0.875}},
          {"svg:clear", {0, 0, 0, 0}},
          {"svg:src", {0.3, 0.6, 0.9, 0.5}},
          {"svg:dst", {0.8, 0.4, 0.2, 0.75}},
          {"svg:dst-over", {0.728571429, 0.428571429, 0.300000000, 0.875}},
          {"svg:src-in", {0.3, 0.6, 0.9, 0.375}},
          {"svg:dst-in", {0.8, 0.4, 0.2, 0.375}},
          {"svg:src-out", {0.3, 0.6, 0.9, 0.125}},
          {"svg:dst-out", {0.8, 0.4, 0.2, 0.375}},
          {"svg:src-atop", {0.55, 0.5, 0.55, 0.75}},
          {"svg:dst-atop", {0.675, 0.45, 0.375, 0.5}},
          {"svg:xor", {0.675, 0.45, 0.375, 0.5}},
      });
  // The non-separable modes again where backdrop and source differ in
  // saturation, and where the result needs clipping.
  ExpectTable({0.9, 0.5, 0.1, 1.0}, {0.2, 0.3, 0.4, 1.0},
              {
                  {"svg:hue", {0.287394958, 0.643697479, 1.0, 1.0}},
                  {"svg:saturation", {0.657, 0.557, 0.457, 1.0}},
                  {"svg:color", {0.495, 0.595, 0.695, 1.0}},
                  {"svg:luminosity", {0.472268908, 0.236134454, 0.0, 1.0}},
              });
  // Porter-Duff's plus adds colours and transparency, clamped.
  const Rgba plus = CompositePixel(CompositeOperation::Plus,
                                   {0.8, 0.4, 0.2, 0.75}, {0.3, 0.6, 0.9, 0.5});
  EXPECT_NEAR(plus.a, 1.0, 1e-12);
  EXPECT_NEAR(plus.r, 0.75, 1e-12);
  EXPECT_NEAR(plus.g, 0.6, 1e-12);
  EXPECT_NEAR(plus.b, 0.6, 1e-12);
}

TEST(CompositeOps, TheNineModesAreStoredAndTheOthersAreNot) {
  for (int i = 0; i < BlendModeCount; ++i) {
    EXPECT_EQ(StoredBlendMode(OperationOf(BlendMode(i))), BlendMode(i));
  }
  for (const char* op : {"svg:color-burn", "svg:hue", "svg:dst-out",
                         "svg:soft-light", "svg:xor"}) {
    SCOPED_TRACE(op);
    EXPECT_FALSE(StoredBlendMode(*OperationFromCompositeOp(op)).has_value());
  }
  EXPECT_FALSE(OperationFromCompositeOp("mypaint:spectral-wgm").has_value());
  EXPECT_EQ(OperationFromCompositeOp(""), CompositeOperation::Normal);
}

TEST(CompositeOps, AGroupIsCompositedAsOneSource) {
  // Two half-transparent red layers in a group cover about 0.75, which the
  // group's opacity of 0.5 then halves onto an opaque blue backdrop.
  const uint8_t red[4] = {255, 0, 0, 128};
  const uint8_t blue[4] = {0, 0, 255, 255};
  GroupCanvas group(1, 1);
  group.Composite(red, 1.0, CompositeOperation::Normal);
  group.Composite(red, 1.0, CompositeOperation::Normal);
  GroupCanvas canvas(1, 1);
  canvas.Composite(blue, 1.0, CompositeOperation::Normal);
  canvas.Composite(group, 0.5, CompositeOperation::Normal);
  const std::vector<uint8_t> out = canvas.ToRgba();
  const double a = 128.0 / 255.0;
  const double groupAlpha = a + a * (1 - a);
  EXPECT_EQ(out[0], uint8_t(255 * groupAlpha * 0.5 + 0.5));
  EXPECT_EQ(out[2], uint8_t(255 * (1 - groupAlpha * 0.5) + 0.5));
  EXPECT_EQ(out[3], 255);
  // A transparent source leaves the backdrop unless the operation clears
  // what it does not cover.
  const uint8_t clear[4] = {0, 0, 0, 0};
  GroupCanvas kept(1, 1), cut(1, 1);
  kept.Composite(blue, 1.0, CompositeOperation::Normal);
  cut.Composite(blue, 1.0, CompositeOperation::Normal);
  kept.Composite(clear, 1.0, CompositeOperation::DestinationOut);
  cut.Composite(clear, 1.0, CompositeOperation::DestinationIn);
  EXPECT_EQ(kept.ToRgba(), (std::vector<uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(cut.ToRgba(), (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
