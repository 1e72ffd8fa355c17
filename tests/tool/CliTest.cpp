// The mirelle tool's own logic: command line, PNG in and out, flattening,
// file-safe layer names, chunk listing, atomic outputs, the pack document,
// the progress line.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <new>
#include <sstream>
#include <string_view>

#include "tests/support/TestFolder.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/SafeNames.h"
#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/images/Composite.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/sequences/ChunkList.h"
#include "tools/mirelle/sequences/PackDocument.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::ReadText;

namespace {

using Bytes = std::vector<uint8_t>;

// ---- command line ---------------------------------------------------------

struct ArgumentCase {
  // The words after the program's name, so the subcommand or a global option comes first and an
  // empty list stands for a call with no arguments.
  std::vector<std::string> args;
  int exitCode;
  bool proceed;
  // Compared only when proceed is true; rows that stop early put None here because the field has
  // to hold something.
  Subcommand subcommand;
};

// Runs the one test body below once per row of the table, so a new command line needs a new row
// and no new code.
class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

// The exit status and the wish to go on are checked apart, because status 0 has two meanings: the
// tool goes on with its work, or it has printed help or the version and is done.
TEST_P(ArgumentsTest, GivesTheSubcommandOrTheExitStatus) {
  const ArgumentCase& c = GetParam();
  std::ostringstream out, err;
  const ParsedArguments parsed = ParseArguments(c.args, out, err);
  // The text of the error stream goes into the failure message, so a row that is refused by
  // mistake shows the parser's own reason.
  EXPECT_EQ(parsed.exitCode, c.exitCode) << err.str();
  EXPECT_EQ(parsed.proceed, c.proceed);
  if (c.proceed) {
    EXPECT_EQ(parsed.commandLine.subcommand, c.subcommand);
  }
  // Usage errors say something on the error stream, help on the output.
  if (c.exitCode == ExitUsage) {
    EXPECT_FALSE(err.str().empty());
  }
  if (!c.proceed && c.exitCode == ExitSuccess) {
    EXPECT_FALSE(out.str().empty());
  }
}

// Keeps the rows of the table short. It is a constant expression, so it has its value before the
// table is built during static initialisation.
const Subcommand None = Subcommand::None;
INSTANTIATE_TEST_SUITE_P(
    Cli, ArgumentsTest,
    ::testing::Values(
        ArgumentCase{{"info", "a.mirl"}, 0, true, Subcommand::Info},
        ArgumentCase{{"info", "a.mirl", "--json"}, 0, true, Subcommand::Info},
        // Many files for info and open, each in turn.
        ArgumentCase{{"info", "a.mirl", "b.mirl"}, 0, true, Subcommand::Info},
        ArgumentCase{
            {"open", "a.mirl", "b.mirl", "--json"}, 0, true, Subcommand::Open},
        ArgumentCase{{"info", "-", "-"}, 2, false, None},
        ArgumentCase{{"pack", "o.mirl", "-", "-"}, 2, false, None},
        // A path that begins with '/' is a path on Windows too.
        ArgumentCase{{"info", "/tmp/a.mirl"}, 0, true, Subcommand::Info},
        ArgumentCase{
            {"flatten", "/a.mirl", "/b.png"}, 0, true, Subcommand::Flatten},
        ArgumentCase{{"export", "a.mirl", "out"}, 0, true, Subcommand::Export},
        ArgumentCase{{"export", "a.mirl", "out", "--layer", "2", "--force"},
                     0,
                     true,
                     Subcommand::Export},
        ArgumentCase{
            {"flatten", "a.mirl", "a.png"}, 0, true, Subcommand::Flatten},
        ArgumentCase{
            {"pack", "o.mirl", "a.png", "b.png", "--name", "A", "--opacity",
             "10", "--opacity", "20", "--blend", "multiply", "--hidden", "1"},
            0,
            true,
            Subcommand::Pack},
        ArgumentCase{{"demo", "o.mirl"}, 0, true, Subcommand::Demo},
        // Help and version.
        ArgumentCase{{"--help"}, 0, false, None},
        ArgumentCase{{"pack", "--help"}, 0, false, None},
        ArgumentCase{{"--version"}, 0, false, None},
        // Usage errors.
        ArgumentCase{{}, 2, false, None},
        ArgumentCase{{"convert", "a.mirl"}, 2, false, None},
        ArgumentCase{{"info"}, 2, false, None},
        ArgumentCase{{"info", "a.mirl", "--colour"}, 2, false, None},
        ArgumentCase{{"export", "a.mirl"}, 2, false, None},
        ArgumentCase{
            {"export", "a.mirl", "d", "--layer", "-1"}, 2, false, None},
        ArgumentCase{{"flatten", "a.mirl"}, 2, false, None},
        ArgumentCase{{"pack", "o.mirl"}, 2, false, None},
        ArgumentCase{
            {"pack", "o.mirl", "a.png", "--opacity", "256"}, 2, false, None},
        ArgumentCase{
            {"pack", "o.mirl", "a.png", "--blend", "dissolve"}, 2, false, None},
        ArgumentCase{{"pack", "o.mirl", "a.png", "--name", "A", "--name", "B"},
                     2,
                     false,
                     None},
        ArgumentCase{
            {"pack", "o.mirl", "a.png", "--hidden", "1"}, 2, false, None},
        ArgumentCase{{"demo"}, 2, false, None}));

// Inputs and options are mixed on purpose: names, opacities and blends are collected in lists of
// their own, in the order given, whatever input stands beside them. The single --name therefore
// lands at index 0 and belongs to a.png, and the lists may be shorter than the list of inputs.
TEST(CliArguments, PackOptionsApplyToTheInputsInOrder) {
  std::ostringstream out, err;
  const ParsedArguments parsed =
      ParseArguments({"pack", "o.mirl", "a.png", "--name", "first layer",
                      "b.png", "c.png", "--opacity", "7", "--blend", "screen",
                      "--blend", "linear-dodge", "--hidden", "2", "--force"},
                     out, err);
  // Fatal, because the fields of a command line that was refused say nothing worth comparing.
  ASSERT_TRUE(parsed.proceed) << err.str();
  const CommandLine& line = parsed.commandLine;
  EXPECT_EQ(line.output, "o.mirl");
  EXPECT_EQ(line.inputs, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  EXPECT_EQ(line.names, std::vector<std::string>{"first layer"});
  EXPECT_EQ(line.opacities, std::vector<int>{7});
  EXPECT_EQ(line.blends, (std::vector<std::string>{"screen", "linear-dodge"}));
  // Kept as the number that was typed. The table above refuses "--hidden 1" with one input and
  // accepts it with two, so the number counts inputs from 0.
  EXPECT_EQ(line.hidden, std::vector<int>{2});
  EXPECT_TRUE(line.force);
}

// The flag is tried before the subcommand, between it and its files, and at the end, in the long
// and the short form; its place must not change how the files are read.
TEST(CliArguments, QuietBeforeOrAfterTheSubcommand) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--quiet", "flatten", "a.mirl", "a.png"},
        std::vector<std::string>{"flatten", "a.mirl", "a.png", "-q"},
        std::vector<std::string>{"export", "--quiet", "a.mirl", "d"},
        std::vector<std::string>{"pack", "o.mirl", "a.png", "--quiet"}}) {
    std::ostringstream out, err;
    const ParsedArguments parsed = ParseArguments(args, out, err);
    ASSERT_TRUE(parsed.proceed) << args[0] << err.str();
    EXPECT_TRUE(parsed.commandLine.quiet) << args[0];
    // Only main() knows where standard error goes.
    EXPECT_FALSE(parsed.commandLine.errorIsTerminal);
  }
  // The same command without the flag, so that a parser that set quiet every time would not pass.
  std::ostringstream out, err;
  EXPECT_FALSE(ParseArguments({"flatten", "a.mirl", "a.png"}, out, err)
                   .commandLine.quiet);
}

TEST(CliArguments, HelpExplainsSubcommandsAndVersionNamesTheTool) {
  std::ostringstream out, err;
  // The results of these calls are dropped: the status of help and version is covered by the
  // table, and here the text alone counts.
  ParseArguments({"--help"}, out, err);
  for (const char* word : {"info", "export", "flatten", "pack", "demo"}) {
    EXPECT_NE(out.str().find(word), std::string::npos) << word;
  }
  std::ostringstream flattenHelp;
  ParseArguments({"flatten", "--help"}, flattenHelp, err);
  // Ties the help of flatten to a phrase about how layers are composited; rewording the help means
  // changing this line as well.
  EXPECT_NE(flattenHelp.str().find("composited as normal"), std::string::npos)
      << flattenHelp.str();
  std::ostringstream version;
  ParseArguments({"--version"}, version, err);
  // rfind with position 0 looks at the start of the string alone, so this is a prefix test: the
  // name and a blank come first, and the version after them is left open.
  EXPECT_EQ(version.str().rfind("mirelle ", 0), 0u) << version.str();
}

// ---- progress line ----------------------------------------------------------

struct FakeClock {
  // The tests move this forward by hand, so they wait for no real time. The start is not 0, so
  // code that takes 0 for "not started" gets no help from it.
  double now = 100.0;
  // The returned function holds a pointer to this object and reads the time at the moment of the
  // call. The FakeClock must therefore outlive the Progress that uses it and must not be moved or
  // copied in between.
  Progress::Clock Function() {
    return [this] { return now; };
  }
};

// Follows one Progress through its life: silent, first shown, repeated, replaced by a shorter
// line, erased. The stream is emptied between steps, so each comparison sees what the latest step
// wrote.
TEST(CliProgress, ShownOnlyAfterASecondAndErasedAtTheEnd) {
  std::ostringstream err;
  FakeClock clock;
  const std::string first = "mirelle: compositing: 3 of 8 layers done";
  const std::string second = "mirelle: writing: 4 of 8 layers done";
  {
    // Lives in a block of its own, because the erasing is done by its destructor and has to be
    // over before the last comparison.
    Progress progress(err, true, clock.Function());
    progress.Update("compositing", 1, 8);
    // 100.0 and 101.0 are exact as doubles, so the difference is exactly 1.0 and tests the limit
    // itself; the 0.01 added next is the first time beyond it.
    clock.now += 1.0;  // exactly a second: still nothing
    progress.Update("compositing", 2, 8);
    EXPECT_EQ(err.str(), "");
    clock.now += 0.01;
    progress.Update("compositing", 3, 8);
    EXPECT_EQ(err.str(), "\r" + first);
    progress.Update("compositing", 3, 8);  // unchanged: not written again
    EXPECT_EQ(err.str(), "\r" + first);
    err.str("");
    // A shorter line covers the rest of the longer one with blanks.
    progress.Update("writing", 4, 8);
    // The first line has 40 characters and the second 36, so four blanks wipe the leftover end.
    // The text is then written again after a second carriage return, which leaves the cursor right
    // behind it and not behind the blanks.
    EXPECT_EQ(err.str(), "\r" + second +
                             std::string(first.size() - second.size(), ' ') +
                             "\r" + second);
    // Leaves the stream empty for what the destructor writes. The line on screen now has 36
    // characters, but the erasing must still cover 40.
    err.str("");
  }
  // The end of the work erases the line, as wide as the widest shown.
  EXPECT_EQ(err.str(), "\r" + std::string(first.size(), ' ') + "\r");
}

TEST(CliProgress, NothingWhenDisabledOrNeverShown) {
  std::ostringstream err;
  FakeClock clock;
  {
    // Five seconds pass before its update, so the false flag is the one thing that keeps it
    // silent.
    Progress quiet(err, false, clock.Function());
    clock.now += 5;
    quiet.Update("opening", 1, 2);
    // Made after the clock was moved, so no time has passed for it. Both Clear and the destructor
    // must then write nothing, as there is no line to erase.
    Progress quick(err, true, clock.Function());
    quick.Update("opening", 1, 2);
    quick.Clear();
  }
  EXPECT_EQ(err.str(), "");
  // Cleared in the middle, shown again by the next step.
  Progress progress(err, true, clock.Function());
  // Both updates that follow happen at the same time, two seconds after the Progress was made.
  // That the second one is shown proves that the wait is counted from the construction and not
  // from the first update.
  clock.now += 2;
  progress.Update("compositing", 1, 2);
  progress.Clear();
  err.str("");
  // A second Clear with nothing on screen writes nothing, not even a carriage return.
  progress.Clear();
  EXPECT_EQ(err.str(), "");
  progress.Update("compositing", 2, 2);
  EXPECT_EQ(err.str(), "\rmirelle: compositing: 2 of 2 layers done");
}

// ---- PNG ------------------------------------------------------------------

TEST(CliPng, EncodesBothPixelOrdersAndCompressionsAndDecodesThemBack) {
  // 3 x 2 pixels, red green blue transparency, including a clear pixel.
  const Bytes rgba = {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,
                      10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 255};
  // The same pixels with transparency first: indices 3, 0, 1, 2 turn {0, 255, 0, 128} into {128,
  // 0, 255, 0}.
  Bytes argb;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    for (size_t k : {3, 0, 1, 2}) argb.push_back(rgba[i + k]);
  }
  // Both compressions are crossed with both pixel orders, four files in all, and each must decode
  // to the same pixels.
  for (const PngCompression compression :
       {PngCompression::Compact, PngCompression::Fast}) {
    for (const auto& [order, pixels] : {std::pair{PixelOrder::Rgba, rgba},
                                        std::pair{PixelOrder::Argb, argb}}) {
      Bytes png;
      std::string error;
      ASSERT_TRUE(
          EncodePng(3, 2, pixels.data(), order, png, error, compression))
          << error;
      // The pixels are sRGB, and the file says so.
      const std::string_view srgb = "sRGB";
      // Chunk types stand uncompressed in a PNG file, so searching the raw bytes for the type is
      // enough to know that the chunk is there.
      EXPECT_NE(std::search(png.begin(), png.end(), srgb.begin(), srgb.end()),
                png.end());
      RgbaImage image;
      ASSERT_TRUE(DecodePng(png, image, error)) << error;
      EXPECT_EQ(image.width, 3);
      EXPECT_EQ(image.height, 2);
      // Decoding gives red green blue transparency whichever order went in. The third pixel is
      // clear but has blue 255, so this also shows that the colour under full transparency
      // survives.
      EXPECT_EQ(image.rgba, rgba);
    }
  }
  // Sizes that cannot be written are refused with the reason.
  Bytes png{1};
  std::string error;
  // The pixel pointer is valid and the height is fine, so the width of 0 is the sole reason to
  // refuse; the message must name the size.
  EXPECT_FALSE(EncodePng(0, 2, rgba.data(), PixelOrder::Rgba, png, error));
  EXPECT_NE(error.find("0 x 2"), std::string::npos) << error;
}

// A PNG file made by hand, to reach colour types our encoder never writes.
Bytes Chunk(const char* type, const Bytes& data) {
  // Sized up front and filled by index: GCC 12 warns falsely about
  // inserting into a vector grown by push_back at -O3.
  Bytes chunk(4 + 4 + data.size() + 4);
  // Writes four bytes with the highest first, the byte order of PNG: 13 becomes 0, 0, 0, 13.
  auto put = [&chunk](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
      chunk[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
  };
  // The length counts the data alone, without the type and the checksum.
  put(0, uint32_t(data.size()));
  std::copy(type, type + 4, chunk.begin() + 4);
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  // The checksum covers the type and the data but not the length, hence the start at byte 4 and
  // the 4 added to the size.
  put(8 + data.size(),
      uint32_t(crc32(0, chunk.data() + 4, uInt(4 + data.size()))));
  return chunk;
}

// The appending counterpart of the helper inside Chunk. The chunk listing tests use it too, since
// their headers have the same byte order.
void PutBe32(Bytes& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(uint8_t(value >> shift));
  }
}

// One row of `width` pixels (the header may claim more rows than given).
Bytes HandmadePng(uint32_t width, uint8_t bitDepth, uint8_t colourType,
                  const Bytes& row, const Bytes& palette = {},
                  const Bytes& transparency = {}, uint32_t height = 1) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The header body comes to 13 bytes: width and height of four bytes each, bit depth, colour
  // type, and three zeros for the standard compression, the standard filtering and no interlacing.
  Bytes header;
  PutBe32(header, width);
  PutBe32(header, height);
  // (push_back: GCC 12 warns falsely about inserting short lists at -O3.)
  for (uint8_t byte :
       {bitDepth, colourType, uint8_t(0), uint8_t(0), uint8_t(0)}) {
    header.push_back(byte);
  }
  Bytes scanline = {0};  // filter type none
  scanline.insert(scanline.end(), row.begin(), row.end());
  // compressBound gives the largest size the result can take, so the buffer is big enough for any
  // row. compress then stores the real size in packedSize.
  Bytes packed(compressBound(uLong(scanline.size())));
  uLongf packedSize = uLongf(packed.size());
  compress(packed.data(), &packedSize, scanline.data(), uLong(scanline.size()));
  // Cuts the buffer to the real size; otherwise the unused rest would become part of the IDAT
  // data.
  packed.resize(packedSize);
  // The order matters to a decoder: the palette comes before its transparency and both come before
  // the pixels. A chunk that is not wanted is an empty vector here and adds no bytes.
  for (const Bytes& chunk :
       {Chunk("IHDR", header),
        palette.empty() ? Bytes{} : Chunk("PLTE", palette),
        transparency.empty() ? Bytes{} : Chunk("tRNS", transparency),
        Chunk("IDAT", packed), Chunk("IEND", {})}) {
    png.insert(png.end(), chunk.begin(), chunk.end());
  }
  return png;
}

struct ColourTypeCase {
  const char* what;
  Bytes png;
  Bytes rgba;
};

TEST(CliPng, DecodesGreyPaletteAndSixteenBitTo8BitRgba) {
  // In the 1-bit case 0xA0 is 10100000 in binary: the first three bits give white, black, white
  // and the other five are padding. In the palette case the transparency list has one entry for
  // two colours, so the second stays opaque. The 16-bit samples repeat one byte, 0x8080 = 128 x
  // 257, so taking the high byte and dividing by 257 both give 128.
  const ColourTypeCase cases[] = {
      {"grey 8-bit",
       HandmadePng(2, 8, 0, {10, 200}),
       {10, 10, 10, 255, 200, 200, 200, 255}},
      {"grey 1-bit",
       HandmadePng(3, 1, 0, {0xA0}),
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
      {"grey and transparency",
       HandmadePng(1, 8, 4, {10, 128}),
       {10, 10, 10, 128}},
      {"palette with transparency",
       HandmadePng(2, 8, 3, {0, 1}, {255, 0, 0, 0, 0, 255}, {128}),
       {255, 0, 0, 128, 0, 0, 255, 255}},
      {"RGB 16-bit",
       HandmadePng(1, 16, 2, {0xFF, 0xFF, 0, 0, 0x80, 0x80}),
       {255, 0, 128, 255}},
      {"RGBA 16-bit",
       HandmadePng(1, 16, 6, {0, 0, 0xFF, 0xFF, 0x80, 0x80, 0xFF, 0xFF}),
       {0, 255, 128, 255}},
  };
  for (const ColourTypeCase& c : cases) {
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(DecodePng(c.png, image, error)) << c.what << ": " << error;
    EXPECT_EQ(image.rgba, c.rgba) << c.what;
  }
}

TEST(CliPng, RefusesDamagedAndHugeFilesWithAReason) {
  const Bytes good = HandmadePng(2, 8, 0, {10, 200});
  // The signature takes 8 bytes and the IHDR chunk 25, so 40 bytes end inside the type of the IDAT
  // chunk. By the same count the IHDR checksum begins at 8 + 4 + 4 + 13 = 29, the byte changed
  // below.
  Bytes truncated(good.begin(), good.begin() + 40);
  Bytes badCrc = good;
  badCrc[29] ^= 0xFF;  // inside the IHDR checksum
  // 10000 x 10000 pixels: refused from the header, before any pixel memory.
  const Bytes huge = HandmadePng(10000, 8, 0, {0}, {}, {}, 10000);
  for (const Bytes& png : {Bytes{}, Bytes{'n', 'o', 't'}, truncated, badCrc}) {
    RgbaImage image;
    std::string error;
    EXPECT_FALSE(DecodePng(png, image, error));
    EXPECT_FALSE(error.empty());
  }
  RgbaImage image;
  std::string error;
  // Decoded, this would take 400,000,000 bytes, while the file holds a single pixel. The message
  // has to name the size, which shows that the header was read and was the ground for refusing.
  EXPECT_FALSE(DecodePng(huge, image, error));
  EXPECT_NE(error.find("10000 x 10000"), std::string::npos) << error;
  EXPECT_TRUE(image.rgba.empty());
}

// ---- flattening -----------------------------------------------------------

// One opaque backdrop pixel b under one opaque source pixel s at an opacity.
// Expected values by hand: a x B(b, s) + (1 - a) x b with a = opacity / 255,
// times 255, rounded; for b = 153 (0.6), s = 51 (0.2) and the other way
// round (0.2 under 0.6), opacity 255 and 128.
struct BlendCase {
  // Both orders are needed because Normal, Overlay and Subtract give other results when backdrop
  // and source are swapped. For the symmetric modes the two full values are equal, and just the
  // half values differ, since those mix in the backdrop.
  BlendMode mode;
  uint8_t light_over_dark_full, light_over_dark_half;  // b 0.6, s 0.2
  uint8_t dark_over_light_full, dark_over_light_half;  // b 0.2, s 0.6
};

// Layers go in with transparency first and the result comes out with transparency last, so the
// opaque byte is index 0 in the inputs and index 3 in the result. As the pixels are grey, the
// three colours must agree and one of them can stand for the result.
uint8_t FlattenOnePixel(BlendMode mode, uint8_t b, uint8_t s, uint8_t opacity) {
  const Bytes backdrop = {255, b, b, b};
  const Bytes source = {255, s, s, s};
  const Bytes out =
      FlattenLayers(1, 1,
                    {{backdrop.data(), true, 255, BlendMode::Normal},
                     {source.data(), true, opacity, mode}});
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[1], out[2]);
  return out[0];
}

TEST(CliFlatten, EachBlendModeMatchesHandComputedValues) {
  // Multiply of 0.6 and 0.2 is 0.12, or 30.6, rounded to 31; at opacity 128 it is 0.502 x 30.6 +
  // 0.498 x 153 = 91.6, so 92. Overlay picks its formula by the backdrop: 1 - 2 x 0.4 x 0.8 = 0.36
  // gives 92, and 2 x 0.2 x 0.6 = 0.24 gives 61. Subtract stops at 0 when the source is the
  // lighter one.
  const BlendCase cases[] = {
      {BlendMode::Normal, 51, 102, 153, 102},
      {BlendMode::Darken, 51, 102, 51, 51},
      {BlendMode::Multiply, 31, 92, 31, 41},
      {BlendMode::Lighten, 153, 153, 153, 102},
      {BlendMode::Screen, 173, 163, 173, 112},
      {BlendMode::LinearDodge, 204, 179, 204, 128},
      {BlendMode::Overlay, 92, 122, 61, 56},
      {BlendMode::Difference, 102, 127, 102, 77},
      {BlendMode::Subtract, 102, 127, 0, 25},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(BlendModeName(c.mode));
    EXPECT_EQ(FlattenOnePixel(c.mode, 153, 51, 255), c.light_over_dark_full);
    EXPECT_EQ(FlattenOnePixel(c.mode, 153, 51, 128), c.light_over_dark_half);
    EXPECT_EQ(FlattenOnePixel(c.mode, 51, 153, 255), c.dark_over_light_full);
    EXPECT_EQ(FlattenOnePixel(c.mode, 51, 153, 128), c.dark_over_light_half);
  }
}

TEST(CliFlatten, TransparencyOpacityVisibilityAndOrder) {
  // Input pixels are transparency, red, green, blue; the expected results are red, green, blue,
  // transparency.
  const Bytes red = {255, 255, 0, 0};
  const Bytes blue = {255, 0, 0, 255};
  const Bytes halfGreen = {128, 0, 255, 0};
  // Over nothing a layer shows unblended, its transparency scaled by opacity.
  EXPECT_EQ(FlattenLayers(1, 1, {{red.data(), true, 128, BlendMode::Multiply}}),
            (Bytes{255, 0, 0, 128}));
  // The first layer is the bottom one.
  EXPECT_EQ(FlattenLayers(1, 1,
                          {{red.data(), true, 255, BlendMode::Normal},
                           {blue.data(), true, 255, BlendMode::Normal}}),
            (Bytes{0, 0, 255, 255}));
  // Hidden layers and layers of opacity 0 play no part.
  EXPECT_EQ(FlattenLayers(1, 1,
                          {{red.data(), true, 255, BlendMode::Normal},
                           {blue.data(), false, 255, BlendMode::Normal},
                           {blue.data(), true, 0, BlendMode::Normal}}),
            (Bytes{255, 0, 0, 255}));
  // Source-over of half green on half-transparent red (alpha 128 x 128/255):
  // ao = as + ab (1 - as); colour = (as s + (1 - as) ab b) / ao.
  const Bytes halfRed = {128, 255, 0, 0};
  const Bytes out =
      FlattenLayers(1, 1,
                    {{halfRed.data(), true, 255, BlendMode::Normal},
                     {halfGreen.data(), true, 255, BlendMode::Normal}});
  // Both transparencies are 0.502, so the result has 0.502 + 0.502 x 0.498 = 0.752, or 192. Red is
  // 0.25 / 0.752 = 0.332, or 85, and green 0.502 / 0.752 = 0.668, or 170. The division by the
  // resulting transparency shows that the colours are returned unpremultiplied.
  EXPECT_EQ(out, (Bytes{85, 170, 0, 192}));
  // Nothing at all: transparent black.
  EXPECT_EQ(FlattenLayers(2, 1, {}), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
}

// A canvas whose bytes do not fit size_t is out of memory, not a canvas of a
// wrapped size (a few bytes in the 32-bit build).
TEST(CliFlatten, CanvasBeyondTheAddressSpaceIsOutOfMemory) {
  // Four bytes for each of (2^31 - 1)^2 pixels make 2^64 - 2^34 + 4, which wraps to 4 in 32-bit
  // arithmetic. A std::length_error, which a vector throws for an impossible size, would not pass
  // here: it is not a std::bad_alloc.
  EXPECT_THROW(FlattenLayers(INT32_MAX, INT32_MAX, {}), std::bad_alloc);
}

// ---- layer file names ---------------------------------------------------

TEST(CliSafeNames, HostileLayerNamesBecomePlainNamesInsideTheFolder) {
  // A run of characters that are not kept becomes one underscore: " & " gives "Sky_Sea", and the
  // blank with the two bytes of the umlaut gives "Notiz_ber". At the start such a run and dots
  // vanish, and if nothing remains the stem is "layer". CON may stay because the file name puts a
  // number before it. The umlaut literal is split because "be" would otherwise be read as more hex
  // digits.
  const std::pair<std::string, std::string> cases[] = {
      {"Background", "Background"},
      {"Sky & Sea", "Sky_Sea"},
      {"../x", "x"},
      {"/etc/x", "etc_x"},
      {"a\\b", "a_b"},
      {"C:\\Windows\\x", "C_Windows_x"},
      {"CON", "CON"},
      {"", "layer"},
      {"...", "layer"},
      {".hidden", "hidden"},
      {std::string("\x01\x1F\x7F", 3), "layer"},
      {"tab\there", "tab_here"},
      {"Notiz \xC3\xBC"
       "ber",
       "Notiz_ber"},
      {std::string(500, 'a'), std::string(MaxStemLength, 'a')},
      {std::string(100, '/') + "z", "z"},
  };
  const fs::path folder = "out";
  for (const auto& [name, stem] : cases) {
    EXPECT_EQ(SafeFileStem(name), stem) << name;
    const fs::path file = folder / LayerFileName(3, 12, name);
    // An equal parent folder proves that no separator got through from the layer's name, as one
    // would have added a folder level or left the folder.
    EXPECT_EQ(file.parent_path(), folder) << name;
    EXPECT_EQ(file.filename().string(), "03-" + stem + ".png");
  }
  // The width follows the number of layers and not the index: 150 layers give three digits, and
  // two is the least, even for one layer. File names of one export thus sort in layer order.
  EXPECT_EQ(LayerFileName(7, 150, "x"), "007-x.png");
  EXPECT_EQ(LayerFileName(0, 1, "x"), "00-x.png");
}

// ---- chunk listing ------------------------------------------------------

Bytes ChunkBytes(const char* tag, int32_t length, size_t bodyBytes) {
  // The claimed length and the real number of body bytes are separate, so a header can disagree
  // with its body. A negative length is stored as two's complement: -4 becomes 0xFFFFFFFC.
  Bytes bytes(tag, tag + 4);
  PutBe32(bytes, uint32_t(length));
  bytes.resize(bytes.size() + bodyBytes, 0xAB);
  return bytes;
}

TEST(CliChunks, ListsEveryChunkInFileOrderAndWhereTheFileEnds) {
  // A header that claims 100 bytes still takes 24; a negative length is an
  // empty body; unknown tags are listed.
  Bytes file = ChunkBytes("KNVS", 100, 16);
  for (const Bytes& chunk :
       {ChunkBytes("INFO", 5, 5), ChunkBytes("ABCD", -4, 0),
        ChunkBytes("LAYR", 3, 3)}) {
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  // With headers of 8 bytes the chunks begin at 0, 8 + 16 = 24, 24 + 8 + 5 = 37 and 37 + 8 + 0 =
  // 45, and the file ends at 45 + 8 + 3 = 56.
  ChunkListing listing = ListChunks(file);
  ASSERT_EQ(listing.chunks.size(), 4u);
  EXPECT_EQ(TagText(listing.chunks[0].tag), "KNVS");
  // The length is reported as the file states it, even where the body really takes another size,
  // as it does here and for ABCD.
  EXPECT_EQ(listing.chunks[0].length, 100);
  EXPECT_EQ(listing.chunks[1].offset, 24);
  EXPECT_EQ(listing.chunks[2].offset, 37);
  EXPECT_EQ(TagText(listing.chunks[2].tag), "ABCD");
  EXPECT_EQ(listing.chunks[2].length, -4);
  EXPECT_EQ(listing.chunks[3].offset, 45);
  EXPECT_FALSE(listing.chunks[3].truncated);
  EXPECT_EQ(listing.trailingBytes, 0);

  // Three bytes too few for a chunk; then a body cut short.
  for (uint8_t byte : {1, 2, 3}) file.push_back(byte);
  EXPECT_EQ(ListChunks(file).trailingBytes, 3);
  // Takes the three stray bytes off again, so that the next chunk begins where the last whole one
  // ends.
  file.resize(file.size() - 3);
  const Bytes cut = ChunkBytes("LAYR", 1000, 10);
  file.insert(file.end(), cut.begin(), cut.end());
  listing = ListChunks(file);
  ASSERT_EQ(listing.chunks.size(), 5u);
  // A chunk whose body is cut short is still listed, with the flag set, and not counted as
  // trailing bytes: its header of 8 bytes is complete.
  EXPECT_TRUE(listing.chunks[4].truncated);

  Bytes oddTag;
  PutBe32(oddTag, 0x00FF4142);
  PutBe32(oddTag, 0);
  // The last two bytes are the letters A and B, but the first two are not printable, so the whole
  // tag is shown as a number instead of a mix.
  EXPECT_EQ(TagText(ListChunks(oddTag).chunks.at(0).tag), "0x00FF4142");
  EXPECT_TRUE(ListChunks({}).chunks.empty());
}

// ---- blend names and keys -------------------------------------------------

TEST(CliBlendModes, NamesAndKeysConvertBothWays) {
  // LinearDodge and Subtract have no fixed key; theirs come from this pair, in this order. The
  // values are made up and must merely differ from each other and from the fixed keys.
  const BlendKeys keys{0x1001, 0x1002};
  // Relies on the modes being numbered from 0 without gaps. A mode added to the enumeration and
  // its count is covered here without a change.
  for (int i = 0; i < BlendModeCount; ++i) {
    const BlendMode mode = BlendMode(i);
    EXPECT_EQ(BlendModeFromName(BlendModeName(mode)), mode);
    EXPECT_EQ(BlendModeFromKey(BlendModeKey(mode, keys), keys), mode);
  }
  EXPECT_EQ(BlendModeKey(BlendMode::Multiply, keys), 0x4D6C7470u);  // "Mltp"
  EXPECT_EQ(BlendModeKey(BlendMode::LinearDodge, keys), 0x1001u);
  // Key 0 stands for no mode, whether the pair is filled or left at its defaults.
  EXPECT_EQ(BlendModeFromKey(0, keys), std::nullopt);
  EXPECT_EQ(BlendModeFromKey(0, BlendKeys{}), std::nullopt);
  EXPECT_EQ(BlendModeFromKey(0x64697373, keys), std::nullopt);  // "diss"
  // Names are compared with their case, so a capital letter makes a name unknown.
  EXPECT_EQ(BlendModeFromName("Normal"), std::nullopt);
  EXPECT_EQ(KeyText(0x4E726D6C), "Nrml");
  EXPECT_EQ(KeyText(0x1001), "0x00001001");
}

// ---- outputs --------------------------------------------------------------

class CliOutputTest : public mirelle::testing::FolderTest {
 protected:
  CliOutputTest() : FolderTest("mirelle-cli") {}
};

// Three writes to one path: a new file, a refusal that leaves the old bytes as they were, and a
// replacement that was asked for.
TEST_F(CliOutputTest, WritesCompletelyAndKeepsExistingFilesUnlessAsked) {
  const std::string path = (folder_ / "out.bin").string();
  std::string error;
  EXPECT_EQ(WriteFileAtomically(path, {'a', 'b'}, false, error),
            WriteStatus::Written);
  EXPECT_EQ(ReadText(path), "ab");
  EXPECT_EQ(WriteFileAtomically(path, {'c'}, false, error),
            WriteStatus::Exists);
  // The refusal has to name the option that would allow it.
  EXPECT_NE(error.find("--force"), std::string::npos);
  EXPECT_EQ(ReadText(path), "ab");
  EXPECT_EQ(WriteFileAtomically(path, {'c'}, true, error),
            WriteStatus::Written);
  EXPECT_EQ(ReadText(path), "c");
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(CliOutputTest, AFailedWriteLeavesNothing) {
  std::string error;
  const std::string missing = (folder_ / "no" / "such" / "out.bin").string();
  // Overwriting is allowed here, so the missing folder alone makes the write fail; it must not be
  // created on the way, as the empty test folder shows.
  EXPECT_EQ(WriteFileAtomically(missing, {'a'}, true, error),
            WriteStatus::Failed);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Entries(), 0u);

  // A finished output whose target appeared meanwhile is dropped, the
  // target kept.
  const std::string path = (folder_ / "kept.bin").string();
  OutputFile late;
  // At this point the target is free, so Open accepts it. The file written next takes the path
  // before Place is called.
  ASSERT_EQ(late.Open(path, false, error), WriteStatus::Written) << error;
  ASSERT_TRUE(late.Write("new", 3, error)) << error;
  ASSERT_EQ(WriteFileAtomically(path, {'o', 'l', 'd'}, false, error),
            WriteStatus::Written);
  // Place has to look at the target again, since the answer Open got is out of date by now.
  EXPECT_EQ(late.Place(error), WriteStatus::Exists);
  EXPECT_EQ(ReadText(path), "old");
  // The object is still alive here, so it was Place that removed the unfinished file and not the
  // destructor.
  EXPECT_EQ(Entries(), 1u);
  // A folder in the way of the target: refused, nothing is left.
  const fs::path blocked = folder_ / "blocked";
  fs::create_directories(blocked / "inside");
  OutputFile other;
  // Replacing is allowed, yet that covers files and not folders. The two entries are kept.bin and
  // the folder itself, with its content untouched.
  EXPECT_EQ(other.Open(blocked.string(), true, error), WriteStatus::Failed);
  EXPECT_EQ(Entries(), 2u);
  EXPECT_TRUE(fs::is_directory(blocked / "inside"));
}

// ---- the pack document -----------------------------------------------------

// What the save session fills into a whole-image pixelData of 8-bit
// interleaved samples for `layer`.
Bytes PlacedAsTheModuleAsks(const mirelle::editor::SaveImage& document,
                            size_t layer) {
  // Takes the part of the module: it fills the block with a request for the whole image, provides
  // the buffer, lets FillPixelData fill it, and returns the bytes.
  mirelle::editor::Editor editor(nullptr);
  mirelle::HostCallBlock& block = editor.Block();
  mirelle::editor::DescribeSaveImage(block, nullptr, document);
  block.rect32Top = 0;
  block.rect32Left = 0;
  // Bottom and right lie one past the last row and column, while hiPlane below is the last plane
  // itself: 3 for four planes.
  block.rect32Bottom = document.height;
  block.rect32Right = document.width;
  block.loPlane = 0;
  block.hiPlane = int16_t(document.planes - 1);
  for (int16_t p = 0; p < document.planes; ++p) block.planeMap[p] = p;
  // The steps describe interleaved samples: 1 byte to the next plane, 4 to the next pixel, 4 x
  // width to the next row. On a canvas of 2 x 2 that makes rows of 8 bytes and 16 bytes in all.
  block.planeBytes = 1;
  block.colBytes = document.planes;
  block.rowBytes = document.planes * document.width;
  int32_t size = block.rowBytes * document.height;
  block.pixelData = editor.AllocateBuffer(&size, size);
  // EXPECT and not ASSERT, because the fatal macros return without a value and so cannot be used
  // in a function that returns one.
  EXPECT_TRUE(
      mirelle::editor::FillPixelData(editor, document, document.layers[layer]));
  const auto* data = static_cast<const uint8_t*>(block.pixelData);
  // Copies the bytes out first, as the buffer is gone after DisposeBuffer.
  Bytes placed(data, data + size);
  editor.DisposeBuffer(&block.pixelData);
  return placed;
}

// A PNG input of `width` x `height` RGBA pixels.
PackInput PngInput(const std::string& name, int32_t width, int32_t height,
                   const Bytes& rgba) {
  // Makes a real PNG file in memory and reads it back through ReadPackInput, so the pack tests
  // cover the path from the file's bytes and not just ready pixels.
  Bytes png;
  std::string error;
  EXPECT_TRUE(
      EncodePng(width, height, rgba.data(), PixelOrder::Rgba, png, error));
  PackInput input;
  input.name = name;
  input.shownPath = name + ".png";
  EXPECT_TRUE(ReadPackInput(png, input, error)) << error;
  return input;
}

TEST(CliPack, CanvasOfTheLargestInputSmallerOnesAtTheTopLeft) {
  std::vector<PackInput> inputs;
  inputs.push_back(PngInput("wide", 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
  inputs.push_back(PngInput("tall", 1, 2, {9, 10, 11, 12, 13, 14, 15, 16}));
  // Only the second input is changed, so the first one shows the defaults: visible and blended as
  // normal.
  inputs[1].visible = false;
  inputs[1].opacity = 40;
  inputs[1].mode = BlendMode::Subtract;
  const BlendKeys keys{0x1001, 0x1002};
  // Takes the inputs over; the local vector is not to be used afterwards.
  PackLayers layers(std::move(inputs), keys);
  // A reference into layers, not a copy, so the checks below see the samples come and go with each
  // Prepare.
  const mirelle::editor::SaveImage& document = layers.Document();
  EXPECT_EQ(document.width, 2);
  EXPECT_EQ(document.height, 2);
  EXPECT_EQ(document.mode, 3);
  EXPECT_EQ(document.depth, 8);
  EXPECT_EQ(document.planes, 4);
  EXPECT_EQ(document.transparencyPlane, 3);
  ASSERT_EQ(document.layers.size(), 2u);
  // No input is decoded before its layer is asked for; then it alone is
  // held, at its own size, and placed at the top left, transparent
  // elsewhere, as the module asks.
  EXPECT_TRUE(document.layers[0].samples.empty());
  EXPECT_TRUE(document.layers[1].samples.empty());
  EXPECT_EQ(document.layers[0].samplesWidth, 2);
  EXPECT_EQ(document.layers[0].samplesHeight, 1);
  EXPECT_EQ(document.layers[1].samplesWidth, 1);
  EXPECT_EQ(document.layers[1].samplesHeight, 2);
  std::string error;
  ASSERT_TRUE(layers.Prepare(0, error)) << error;
  EXPECT_EQ(document.layers[0].samples, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(document.layers[1].samples.empty());
  // The wide input fills the upper row of the 2 x 2 canvas; the lower row stays transparent black.
  EXPECT_EQ(PlacedAsTheModuleAsks(document, 0),
            (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(layers.Prepare(1, error)) << error;
  // Preparing the second layer releases the samples of the first, so a layer has to be filled
  // before the next one is prepared.
  EXPECT_TRUE(document.layers[0].samples.empty());
  // The tall input takes the left pixel of both rows, so its two pixels lie 8 bytes apart, with a
  // clear one after each.
  EXPECT_EQ(PlacedAsTheModuleAsks(document, 1),
            (Bytes{9, 10, 11, 12, 0, 0, 0, 0, 13, 14, 15, 16, 0, 0, 0, 0}));
  EXPECT_EQ(document.layers[0].name, "wide");
  EXPECT_TRUE(document.layers[0].visible);
  EXPECT_EQ(document.layers[0].blendKey, 0x4E726D6Cu);  // "Nrml"
  EXPECT_FALSE(document.layers[1].visible);
  EXPECT_EQ(document.layers[1].opacity, 40);
  EXPECT_EQ(document.layers[1].blendKey, 0x1002u);
  // The folder and the extension are dropped; a path with neither is the name as it stands.
  EXPECT_EQ(LayerNameFromPath("art/sky.png"), "sky");
  EXPECT_EQ(LayerNameFromPath("sky"), "sky");
}

}  // namespace
