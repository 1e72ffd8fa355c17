// What the mirelle tool holds follows the work, not the sizes a file
// declares: checked by what is held (the canvases of our editor's side and
// every editor buffer the module holds), never by time.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "editor/HeldCanvas.h"
#include "tests/support/MeasuredToolRun.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/sequences/CanvasLimits.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::ImageXml;
using mirelle::testing::MirelleFileBuilder;
using mirelle::testing::PatternPixels;

namespace {

using Outcome = mirelle::testing::MeasuredOutcome;

// A file of `layers` visible full-canvas layers of distinct pixels.
Bytes LayeredFile(int32_t width, int32_t height, int layers) {
  std::vector<std::string> attributes;
  for (int i = 0; i < layers; ++i) {
    attributes.push_back("name=\"l" + std::to_string(i) + "\" blendmode=\"" +
                         std::to_string(i % 3) + "\" alpha=\"0.75\"");
  }
  MirelleFileBuilder file;
  file.Header(1, 16, width, height).Info(ImageXml(width, height, attributes));
  for (int i = 0; i < layers; ++i) {
    file.Layer(PatternPixels(width, height, uint8_t(i)));
  }
  return file.Build();
}

// A canvas of width x height with one 1 x 1 layer: tiny, whatever it declares.
Bytes DeclaredCanvasFile(int32_t width, int32_t height) {
  return MirelleFileBuilder()
      .Header(1, 16, width, height)
      .Info(ImageXml(width, height, {R"(name="a" width="1" height="1")"}))
      .Layer(Bytes{255, 1, 2, 3})
      .Build();
}

class CliBoundsTest : public mirelle::testing::FolderTest {
 protected:
  CliBoundsTest() : FolderTest("mirelle-bounds") {}

  static Outcome Run(const std::vector<std::string>& args) {
    return mirelle::testing::RunToolMeasured(args);
  }
};

TEST_F(CliBoundsTest, OpenExportAndFlattenHoldOneLayerWhateverTheCount) {
  constexpr int32_t Width = 256, Height = 128;
  constexpr int64_t Canvas = int64_t(Width) * Height * 4;
  struct Command {
    const char* name;
    int64_t held;           // what the command builds
    const char* extension;  // of the output
  };
  // open and export keep nothing: the module's canvas is taken as it is;
  // flatten, convert and thumbnail build one canvas of 16-bit samples.
  const Command commands[] = {{"open", 0, ""},
                              {"export", 0, ""},
                              {"flatten", 2 * Canvas, ".png"},
                              {"convert", 2 * Canvas, ".ora"},
                              {"thumbnail", 2 * Canvas, ".png"}};
  for (const Command& command : commands) {
    SCOPED_TRACE(command.name);
    int64_t peakOfTwo = 0;
    for (const int layers : {2, 8}) {
      const Bytes bytes = LayeredFile(Width, Height, layers);
      const std::string file = Write(std::to_string(layers) + ".mirl", bytes);
      std::vector<std::string> args = {command.name, file};
      if (command.name != std::string("open")) {
        args.push_back(Path(std::string(command.name) + std::to_string(layers) +
                            command.extension));
      }
      const Outcome run = Run(args);
      ASSERT_EQ(run.status, ExitSuccess) << run.err;
      EXPECT_EQ(run.heldPeak, command.held);
      // The module holds the compressed blocks (less than the file), one
      // canvas and its expansion; nothing grows with the layers but the
      // blocks.
      EXPECT_LE(run.totalPeak,
                int64_t(bytes.size()) + 2 * Canvas + command.held + 16384)
          << layers << " layers";
      if (layers == 2) peakOfTwo = run.totalPeak;
      if (layers == 8) {
        EXPECT_LE(run.totalPeak, peakOfTwo + int64_t(bytes.size()));
      }
    }
  }
  // Every layer was exported, from the canvas as the module handed it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("export8")),
                          fs::directory_iterator()),
            8);
}

TEST_F(CliBoundsTest, CanvasLimitsRefuseBeforeAnyLayerIsExpanded) {
  // 20000 x 20000 is above the default limit; 16384 x 8192 is below it but
  // more than a PNG may hold. Neither canvas is ever made.
  const std::string huge = Write("huge.mirl", DeclaredCanvasFile(20000, 20000));
  const std::string wide = Write("wide.mirl", DeclaredCanvasFile(16384, 8192));
  const std::string small = Write("small.mirl", DeclaredCanvasFile(64, 48));
  Bytes rgba(64 * 48 * 4, 255);
  Bytes png;
  std::string error;
  ASSERT_TRUE(EncodePng(64, 48, rgba.data(), PixelOrder::Rgba, png, error));
  const std::string input = Write("in.png", png);
  const std::string limit = std::to_string(DefaultMaxPixels);
  // An archive of the small canvas, for the limit of .ora inputs.
  ASSERT_EQ(Run({"convert", small, Path("s64.ora")}).status, ExitSuccess);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // part of the error text; "" for success
  };
  const Case cases[] = {
      {{"open", huge},
       ExitRefused,
       "the canvas of 20000 x 20000 pixels (400000000) is above the limit of " +
           limit + " pixels; --max-pixels N raises it"},
      {{"flatten", huge, Path("h.png")}, ExitRefused, "above the limit"},
      {{"export", huge, Path("h")}, ExitRefused, "above the limit"},
      {{"flatten", wide, Path("w.png")},
       ExitCannotWrite,
       "image of 16384 x 8192 pixels cannot be written as PNG"},
      {{"export", wide, Path("w")},
       ExitCannotWrite,
       "cannot be written as PNG"},
      {{"convert", huge, Path("h.ora")}, ExitRefused, "above the limit"},
      {{"thumbnail", huge, Path("t.png")}, ExitRefused, "above the limit"},
      {{"convert", wide, Path("w.ora")},
       ExitCannotWrite,
       "cannot be written as PNG"},
      {{"convert", small, Path("s.ora"), "--max-pixels", "100"},
       ExitRefused,
       "above the limit of 100 pixels"},
      {{"convert", Path("s64.ora"), Path("s.mirl"), "--max-pixels", "3071"},
       ExitRefused,
       "the canvas of 64 x 48 pixels (3072) is above the limit of 3071"},
      {{"convert", Path("s64.ora"), Path("s.mirl"), "--max-pixels", "3072"},
       ExitSuccess,
       ""},
      {{"open", small, "--max-pixels", "3071"},
       ExitRefused,
       "above the limit of 3071 pixels"},
      {{"open", small, "--max-pixels", "3072"}, ExitSuccess, ""},
      {{"flatten", small, Path("s.png"), "--max-pixels", "100"},
       ExitRefused,
       "above the limit of 100 pixels"},
      {{"pack", Path("p.mirl"), input, "--max-pixels", "3071"},
       ExitRefused,
       "the canvas of 64 x 48 pixels (3072) is above the limit of 3071"},
      {{"pack", Path("p.mirl"), input, "--max-pixels", "3072"},
       ExitSuccess,
       ""},
      {{"open", small, "--max-pixels", "0"}, ExitUsage, ""},
      {{"open", small, "--max-pixels", "many"}, ExitUsage, ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    SCOPED_TRACE(line);
    const Outcome run = Run(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.message.empty()) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // At most the small file's 64 x 48 canvas and its expansion were made.
    EXPECT_LE(run.totalPeak, 2 * 64 * 48 * 4 + 65536);
  }
  for (const char* output : {"h.png", "h", "w.png", "w", "s.png", "h.ora",
                             "t.png", "w.ora", "s.ora"}) {
    EXPECT_FALSE(fs::exists(Path(output))) << output;
  }
}

TEST_F(CliBoundsTest, TheLimitOfPngAppliesToThePngThatIsWritten) {
  // Just above what a PNG may hold: flatten and export would write it whole
  // and refuse before any work; thumbnail writes a preview of 256 pixels.
  constexpr int32_t Width = 8193, Height = 8192;
  static_assert(int64_t(Width) * Height > MaxPngPixels);
  const std::string wide =
      Write("wide.mirl", DeclaredCanvasFile(Width, Height));
  const Outcome flatten = Run({"flatten", wide, Path("w.png")});
  EXPECT_EQ(flatten.status, ExitCannotWrite);
  EXPECT_NE(flatten.err.find("cannot be written as PNG"), std::string::npos)
      << flatten.err;
  EXPECT_LE(flatten.totalPeak, 65536);
  const Outcome thumbnail = Run({"thumbnail", wide, Path("t.png")});
  ASSERT_EQ(thumbnail.status, ExitSuccess) << thumbnail.err;
  EXPECT_EQ(thumbnail.err, "wrote " + Path("t.png") + " (256 x 256 of " +
                               std::to_string(Width) + " x " +
                               std::to_string(Height) + ")\n");
  RgbaImage preview;
  std::string error;
  ASSERT_TRUE(
      DecodePng(mirelle::testing::ReadBytes(Path("t.png")), preview, error))
      << error;
  EXPECT_EQ(preview.width, 256);
  EXPECT_FALSE(fs::exists(Path("w.png")));
}

TEST_F(CliBoundsTest, InfoCutsLongNamesInTheTableAndKeepsThemInJson) {
  const std::string longName(65536, 'N');
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\xE6\xBC\xA2";  // U+6F22, 2 columns
  std::string breaks;
  for (int i = 0; i < 30; ++i) breaks += "a&#x0A;";  // "a\n" shown as a\n
  std::vector<std::string> layers = {
      "name=\"" + longName + "\" blendmode=\"0\"",
      "name=\"" + wide + "\" blendmode=\"0\"",
      "name=\"" + breaks + "\" blendmode=\"0\"",
      R"(name="short" blendmode="0")"};
  for (int i = 0; i < 200; ++i) layers.push_back(R"(name="x" blendmode="0")");
  const std::string file = Write("names.mirl", MirelleFileBuilder()
                                                   .Header(1, 16, 4, 4)
                                                   .Info(ImageXml(4, 4, layers))
                                                   .Build());
  const Outcome text = Run({"info", file});
  ASSERT_EQ(text.status, ExitSuccess) << text.err;
  // Linear in the file: one long name does not widen every row.
  EXPECT_LT(text.out.size(), 204u * 120u);
  std::istringstream lines(text.out);
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) {
    if (row.rfind("    ", 0) == 0 && row.find('"') != std::string::npos) {
      rows.push_back(
          row.substr(row.find('"'), row.rfind('"') - row.find('"') + 1));
    }
  }
  ASSERT_GE(rows.size(), 4u);
  const std::string ellipsis = "\xE2\x80\xA6\"";
  EXPECT_EQ(rows[0], "\"" + std::string(37, 'N') + ellipsis);
  // 18 wide characters (36 columns) and the ellipsis: 39 columns.
  std::string wideCut;
  for (int i = 0; i < 18; ++i) wideCut += "\xE6\xBC\xA2";
  EXPECT_EQ(rows[1], "\"" + wideCut + ellipsis);
  // An escape is never split: "a\n" is three columns, and the next "\n"
  // would reach past 40.
  std::string breaksCut;
  for (int i = 0; i < 12; ++i) breaksCut += "a\\n";
  breaksCut += "a";
  EXPECT_EQ(rows[2], "\"" + breaksCut + ellipsis);
  EXPECT_EQ(rows[3], "\"short\"");

  const Outcome json = Run({"info", file, "--json"});
  ASSERT_EQ(json.status, ExitSuccess) << json.err;
  EXPECT_NE(json.out.find("\"" + longName + "\""), std::string::npos);
}

}  // namespace
