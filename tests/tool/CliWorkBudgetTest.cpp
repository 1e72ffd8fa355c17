// The work of a whole file is bounded before any of it is done: a small
// file of many layers on a large canvas passes every per-layer limit, and
// the budget of --max-work refuses the sum. And pack holds one decoded
// layer, whatever the count of its inputs. Checked by what is held, never
// by time.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/HeldCanvas.h"
#include "tests/support/MeasuredToolRun.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/sequences/WorkBudget.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::TinyLayersFile;

namespace {

using Outcome = mirelle::testing::MeasuredOutcome;

class CliWorkBudgetTest : public mirelle::testing::FolderTest {
 protected:
  CliWorkBudgetTest() : FolderTest("mirelle-work") {}

  static Outcome Run(const std::vector<std::string>& args) {
    return mirelle::testing::RunToolMeasured(args);
  }

  std::string WritePng(const std::string& name, int32_t width, int32_t height,
                       uint8_t seed) const {
    // Red tells the input apart.
    const Bytes rgba =
        mirelle::testing::SolidPixels(width, height, seed, 10, 20, 255);
    Bytes png;
    std::string error;
    EXPECT_TRUE(
        EncodePng(width, height, rgba.data(), PixelOrder::Rgba, png, error));
    return Write(name, png);
  }
};

TEST(WorkBudget, SumsWithoutWrappingAndNamesTheFigureAndTheFlag) {
  WorkBudget budget(100);
  budget.Add(10, 10);
  EXPECT_FALSE(budget.Exceeded());
  EXPECT_EQ(budget.Refusal("x"), "");
  budget.Add(1);
  EXPECT_TRUE(budget.Exceeded());
  EXPECT_EQ(budget.Refusal("a file"),
            "the work of a file (101 pixels to expand and composite) is above "
            "the limit of 100 pixels; --max-work PIXELS raises it");
  WorkBudget huge(INT64_MAX);
  huge.Add(INT64_MAX / 2, 3);
  huge.Add(INT64_MAX);
  huge.Add(-5, 7);
  EXPECT_EQ(huge.Work(), INT64_MAX);
  EXPECT_EQ(LayerWorkRefusal(0, 1 << 30, 1 << 30, 1), "");
  // Every painting of the default canvas limit's order passes.
  EXPECT_EQ(LayerWorkRefusal(32, 16384, 16384, DefaultMaxWork), "");
  EXPECT_EQ(LayerWorkRefusal(130, 8000, 8000, DefaultMaxWork), "");
}

TEST_F(CliWorkBudgetTest, ManyLayersOnALargeCanvasAreRefusedBeforeAnyWork) {
  // 200 layers on 8192 x 8192: each within every per-layer limit, the sum
  // 2^26 x 200 pixels to expand and composite.
  const Bytes bytes = TinyLayersFile(8192, 8192, 200);
  ASSERT_LT(bytes.size(), 16000u);
  const std::string file = Write("many.mirl", bytes);
  const std::string refusal =
      "the work of 200 layers of 8192 x 8192 pixels (13421772800 pixels to "
      "expand and composite) is above the limit of " +
      std::to_string(DefaultMaxWork) + " pixels; --max-work PIXELS raises it";
  const std::vector<std::vector<std::string>> commands = {
      {"open", file},
      {"flatten", file, Path("f.png")},
      {"thumbnail", file, Path("t.png")},
      {"export", file, Path("e")},
      {"convert", file, Path("c.ora")},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    const Outcome run = Run(args);
    EXPECT_EQ(run.status, ExitRefused) << run.err;
    EXPECT_NE(run.err.find(refusal), std::string::npos) << run.err;
    // No canvas was made, no layer expanded.
    EXPECT_EQ(run.heldPeak, 0);
    EXPECT_LE(run.totalPeak, int64_t(bytes.size()) + 65536);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"many.mirl"}));
}

TEST_F(CliWorkBudgetTest, MaxWorkRaisesTheBudgetToTheExactFigure) {
  // 3 layers of 64 x 48: 9216 pixels; pack of 2 inputs: 6144.
  const std::string file = Write("three.mirl", TinyLayersFile(64, 48, 3));
  const std::string a = WritePng("a.png", 64, 48, 1);
  const std::string b = WritePng("b.png", 32, 16, 2);
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"open", file, "--max-work", "9215"}, ExitRefused},
      {{"open", file, "--max-work", "9216"}, ExitSuccess},
      {{"flatten", file, Path("f.png"), "--max-work", "9215"}, ExitRefused},
      {{"flatten", file, Path("f.png"), "--max-work", "9216"}, ExitSuccess},
      {{"thumbnail", file, Path("t.png"), "--max-work", "9215"}, ExitRefused},
      {{"export", file, Path("e"), "--max-work", "9215"}, ExitRefused},
      // One layer of 3072 pixels is expanded for --layer.
      {{"export", file, Path("one"), "--layer", "1", "--max-work", "3071"},
       ExitRefused},
      {{"export", file, Path("one"), "--layer", "1", "--max-work", "3072"},
       ExitSuccess},
      {{"convert", file, Path("c.ora"), "--max-work", "9215"}, ExitRefused},
      {{"pack", Path("p.mirl"), a, b, "--max-work", "6143"}, ExitRefused},
      {{"pack", Path("p.mirl"), a, b, "--max-work", "6144"}, ExitSuccess},
      {{"open", file, "--max-work", "0"}, ExitUsage},
      {{"open", file, "--max-work", "lots"}, ExitUsage},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.status == ExitRefused) {
      EXPECT_NE(run.err.find("--max-work PIXELS raises it"), std::string::npos)
          << run.err;
      EXPECT_EQ(run.heldPeak, 0);
    }
  }
  EXPECT_FALSE(fs::exists(Path("t.png")));
  EXPECT_FALSE(fs::exists(Path("e")));
  EXPECT_FALSE(fs::exists(Path("c.ora")));
}

TEST_F(CliWorkBudgetTest, PackHoldsOneDecodedLayerWhateverTheCount) {
  constexpr int32_t Width = 256, Height = 128;
  constexpr int64_t Layer = int64_t(Width) * Height * 4;
  int64_t heldOfTwo = 0, totalOfTwo = 0;
  for (const int count : {2, 8}) {
    SCOPED_TRACE(count);
    std::vector<std::string> args = {"pack",
                                     Path(std::to_string(count) + ".mirl")};
    for (int i = 0; i < count; ++i) {
      args.push_back(
          WritePng(std::to_string(count) + "-" + std::to_string(i) + ".png",
                   Width, Height, uint8_t(i)));
    }
    const Outcome run = Run(args);
    ASSERT_EQ(run.status, ExitSuccess) << run.err;
    // One input's pixels at a time, never a second one besides.
    EXPECT_EQ(run.heldPeak, Layer);
    if (count == 2) {
      heldOfTwo = run.heldPeak;
      totalOfTwo = run.totalPeak;
    } else {
      EXPECT_EQ(run.heldPeak, heldOfTwo);
      // The module's buffers grow by the compressed blocks alone (the PNGs'
      // bytes are not counted here).
      EXPECT_LE(run.totalPeak,
                totalOfTwo + int64_t(fs::file_size(Path("8.mirl"))));
    }
  }
  // Every layer came back with its own pixels.
  const mirelle::testing::ToolOutcome check =
      mirelle::testing::RunTool({"export", Path("8.mirl"), Path("out")});
  ASSERT_EQ(check.status, ExitSuccess) << check.err;
  for (int i = 0; i < 8; ++i) {
    RgbaImage layer;
    std::string error;
    ASSERT_TRUE(DecodePng(
        mirelle::testing::ReadBytes(Path("out/0" + std::to_string(i) + "-8-" +
                                         std::to_string(i) + ".png")),
        layer, error))
        << error;
    ASSERT_EQ(layer.width, Width);
    EXPECT_EQ(layer.rgba[0], uint8_t(i)) << "layer " << i;
  }
}

}  // namespace
