// The mirelle tool end to end, through the module's entry point as our
// editor drives it (under Wine: the real MirelleFormat.dll).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "editor/OpenSession.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/images/Png.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::MirelleFileBuilder;
using mirelle::testing::ReadBytes;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;
using mirelle::testing::WriteBytes;
using nlohmann::json;

namespace {

using mirelle::testing::SamplePath;

// The checks here use EXPECT because ASSERT needs a function returning void. After a failed decode
// the test is marked failed but goes on with whatever the image holds, so callers that index into
// the pixels should check the size first.
RgbaImage DecodeFile(const fs::path& path) {
  RgbaImage image;
  std::string error;
  EXPECT_TRUE(DecodePng(ReadBytes(path), image, error)) << path << error;
  return image;
}

// Reorders the editor's pixels, alpha first, into the order of decoded PNGs, alpha last: FF 0A 14
// 1E becomes 0A 14 1E FF. Up to three bytes after the last whole pixel would stay zero in the
// result.
Bytes ArgbToRgba(const Bytes& argb) {
  Bytes rgba(argb.size());
  for (size_t i = 0; i + 3 < argb.size(); i += 4) {
    rgba[i] = argb[i + 1];
    rgba[i + 1] = argb[i + 2];
    rgba[i + 2] = argb[i + 3];
    rgba[i + 3] = argb[i];
  }
  return rgba;
}

class CliToolTest : public mirelle::testing::FolderTest {
 protected:
  CliToolTest() : FolderTest("mirelle-tool") {}

  // Runs info with --json and parses what it printed, whatever the status. A refused file must
  // therefore still give complete JSON on standard output; anything else makes the parser throw,
  // which fails the test.
  static json InfoJson(const std::string& path, int expectedStatus) {
    const ToolOutcome info = RunTool({"info", path, "--json"});
    EXPECT_EQ(info.status, expectedStatus) << info.err;
    return json::parse(info.out);
  }

  // A PNG of `width` x `height` pixels of one RGBA colour.
  std::string SolidPng(const std::string& name, int32_t width, int32_t height,
                       Bytes rgba) {
    // The colour is appended once for each pixel, so `rgba` must hold exactly four bytes for the
    // buffer to match the size given to EncodePng.
    Bytes pixels;
    for (int32_t i = 0; i < width * height; ++i) {
      pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    }
    Bytes png;
    std::string error;
    EXPECT_TRUE(
        EncodePng(width, height, pixels.data(), PixelOrder::Rgba, png, error));
    return Write(name, png);
  }
};

TEST_F(CliToolTest, InfoShowsTheExampleInTextAndJson) {
  const ToolOutcome text = RunTool({"info", SamplePath});
  ASSERT_EQ(text.status, ExitSuccess) << text.err;
  // Only fragments are looked for, so the layout of the text may change around them, though the
  // spacing within a fragment may not.
  for (const char* part :
       {"canvas    64 x 48\n", "\"Sky & Sea\"", "\"Sun\"", "screen", "multiply",
        "64 x 48 at 0,0", "16 x 16 at 40,4", "THMB"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << text.out;
  }

  const json info = InfoJson(SamplePath, ExitSuccess);
  EXPECT_TRUE(info["opened"].get<bool>());
  EXPECT_EQ(info["width"], 64);
  EXPECT_EQ(info["height"], 48);
  ASSERT_EQ(info["layers"].size(), 3u);
  const struct {
    const char* name;
    bool visible;
    int opacity;
    const char* blend;
    int left, top, width, height;
  } layers[] = {{"Sky & Sea", true, 255, "normal", 0, 0, 64, 48},
                {"Sun", true, 204, "screen", 40, 4, 16, 16},
                {"Notiz \xC3\xBC"
                 "ber",
                 false, 127, "multiply", 12, 38, 40, 6}};
  // The k-th block belongs to the k-th layer here (every rectangle is
  // filled): its compressed size is the length of the k-th LAYR chunk.
  std::vector<int> blockLengths;
  // The lengths are gathered in file order, which lets the loop below compare entry i with layer
  // i. A sample with a layer that has no block would break this pairing.
  for (const json& chunk : info["chunks"]) {
    if (chunk["tag"] == "LAYR") blockLengths.push_back(chunk["length"]);
  }
  ASSERT_EQ(blockLengths.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const json& layer = info["layers"][i];
    EXPECT_EQ(layer["name"], layers[i].name);
    EXPECT_EQ(layer["visible"], layers[i].visible);
    EXPECT_EQ(layer["opacity"], layers[i].opacity);
    EXPECT_EQ(layer["blend"], layers[i].blend);
    EXPECT_EQ(layer["rectangle"]["left"], layers[i].left);
    EXPECT_EQ(layer["rectangle"]["top"], layers[i].top);
    EXPECT_EQ(layer["rectangle"]["width"], layers[i].width);
    EXPECT_EQ(layer["rectangle"]["height"], layers[i].height);
    EXPECT_EQ(layer["compressedBytes"], blockLengths[i]);
  }
  EXPECT_EQ(info["chunks"][0]["tag"], "KNVS");
  EXPECT_EQ(info["chunks"][0]["offset"], 0);
  // 24 is a four-byte tag, a four-byte length and the 16 bytes of the first chunk's content.
  // Offsets thus point at the tag and not at the content.
  EXPECT_EQ(info["chunks"][1]["offset"], 24);
}

TEST_F(CliToolTest, InfoOnDamagedAndUnusualFilesGivesTheEditorsVerdict) {
  const Bytes sample = ReadBytes(SamplePath);
  // The cuts at 200 and 600 bytes below need a longer sample, both to stay within the buffer and
  // to be real cuts.
  ASSERT_GT(sample.size(), 700u);
  // An unknown chunk at the end is listed and passed over.
  Bytes withUnknown = sample;
  // Built without a header, so the result is the bare chunk and can be appended to a finished
  // file.
  MirelleFileBuilder extra;
  extra.Chunk("ABCD", Bytes{1, 2, 3});
  const Bytes extraBytes = extra.Build();
  withUnknown.insert(withUnknown.end(), extraBytes.begin(), extraBytes.end());
  WriteBytes(folder_ / "unknown.mirl", withUnknown);
  const json unknown = InfoJson(Path("unknown.mirl"), ExitSuccess);
  EXPECT_EQ(unknown["layers"].size(), 3u);
  EXPECT_EQ(unknown["chunks"].back()["tag"], "ABCD");
  EXPECT_EQ(unknown["chunks"].back()["offset"], int64_t(sample.size()));

  MirelleFileBuilder newer;
  // The first argument is 2 where the files that open pass 1; nothing else follows the header, so
  // the refusal has to come from there.
  newer.Header(2, 16, 1, 1);
  MirelleFileBuilder badXml;
  badXml.Header().Info("<image width=");
  const std::pair<const char*, Bytes> cases[] = {
      {"cut.mirl", Bytes(sample.begin(), sample.begin() + 200)},
      {"block.mirl", Bytes(sample.begin(), sample.begin() + 600)},
      {"magic.mirl", Bytes{'K', 'N', 'V', 'X', 0, 0, 0, 16, 0, 0, 0, 1}},
      {"newer.mirl", newer.Build()},
      {"xml.mirl", badXml.Build()},
      {"empty.mirl", Bytes{}},
  };
  // Each file goes through the editor's open sequence first and then through the tool. The
  // expected result, selector and message are taken from the editor, so the test needs no copy of
  // the codes and fails as soon as the two disagree.
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteBytes(folder_ / name, bytes);
    // What the editor gets from the open sequence (under Wine: the DLL's).
    mirelle::editor::Editor editor(mirelle::editor::LoadModule());
    const mirelle::editor::OpenedImage opened =
        mirelle::editor::OpenImageFile(editor, Path(name));
    // A file that the editor accepts would make the comparison below meaningless, so the test
    // stops here in that case.
    ASSERT_NE(opened.result, 0);

    const json info = InfoJson(Path(name), ExitRefused);
    EXPECT_FALSE(info["opened"].get<bool>());
    EXPECT_EQ(info["result"], opened.result);
    EXPECT_EQ(info["failedSelector"], opened.failedSelector);
    // No message is null in JSON.
    EXPECT_EQ(info["message"],
              opened.message.empty() ? json(nullptr) : json(opened.message));
    // In text form the verdict goes to standard output with the rest of the description, while the
    // error naming the file goes to standard error.
    const ToolOutcome text = RunTool({"info", Path(name)});
    EXPECT_EQ(text.status, ExitRefused);
    EXPECT_NE(text.out.find("refused"), std::string::npos) << text.out;
    EXPECT_NE(text.err.find(name), std::string::npos) << text.err;
  }
  EXPECT_EQ(InfoJson(Path("xml.mirl"), ExitRefused)["message"],
            "cannot parse XML");
  // What could be read is shown: the chunks up to where the file ends, and
  // the layers of the description read before the cut block.
  const json cut = InfoJson(Path("cut.mirl"), ExitRefused);
  // The second chunk starts at 24 and the file ends at 200, inside it. It is still listed, marked
  // as truncated.
  ASSERT_EQ(cut["chunks"].size(), 2u);
  EXPECT_EQ(cut["chunks"][1]["tag"], "INFO");
  EXPECT_TRUE(cut["chunks"][1]["truncated"].get<bool>());
  // At 600 bytes the description is complete and only a block is cut, so the canvas size and all
  // three layers are known although the file is refused.
  const json block = InfoJson(Path("block.mirl"), ExitRefused);
  EXPECT_EQ(block["chunks"].back()["tag"], "LAYR");
  EXPECT_TRUE(block["chunks"].back()["truncated"].get<bool>());
  EXPECT_EQ(block["width"], 64);
  EXPECT_EQ(block["layers"].size(), 3u);

  // A path that cannot be read as a file, missing or a folder, gives the same status as a damaged
  // file.
  EXPECT_EQ(RunTool({"info", Path("missing.mirl")}).status, ExitRefused);
  EXPECT_EQ(RunTool({"info", folder_.string()}).status, ExitRefused);
}

TEST_F(CliToolTest, InfoAgreesWithTheOpenSequenceOnABlockThatWillNotExpand) {
  // The description and the chunks are sound; the block is no zlib stream.
  // info never expands it; the open sequence leaves it out (a transparent
  // layer), so both take the file.
  MirelleFileBuilder file;
  file.Header(1, 16, 2, 1)
      .Info(mirelle::testing::ImageXml(2, 1, {R"(name="bad" blendmode="0")"}))
      .Chunk("LAYR", Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF});
  WriteBytes(folder_ / "block.mirl", file.Build());
  const json info = InfoJson(Path("block.mirl"), ExitSuccess);
  // This is the length of the stored content, five bytes, and says nothing about whether they can
  // be expanded.
  EXPECT_EQ(info["layers"][0]["compressedBytes"], 5);
  const ToolOutcome flatten =
      RunTool({"flatten", Path("block.mirl"), Path("b.png")});
  ASSERT_EQ(flatten.status, ExitSuccess) << flatten.err;
  // Two pixels of four bytes, all zero: the layer adds neither colour nor alpha.
  EXPECT_EQ(DecodeFile(Path("b.png")).rgba, Bytes(8, 0));
}

TEST_F(CliToolTest, AnUnknownBlendKeyIsShownAndFlattenedAsNormal) {
  // A layer without "blendmode" reaches the editor with the key 0.
  MirelleFileBuilder file;
  // SolidPixels takes alpha before the colour, so 255, 10, 20, 30 comes back from the PNG as 10,
  // 20, 30, 255.
  file.Header(1, 16, 2, 1)
      .Info(mirelle::testing::ImageXml(
          2, 1, {R"(name="plain" visible="true" alpha="1")"}))
      .Layer(mirelle::testing::SolidPixels(2, 1, 255, 10, 20, 30));
  WriteBytes(folder_ / "plain.mirl", file.Build());
  const ToolOutcome text = RunTool({"info", Path("plain.mirl")});
  ASSERT_EQ(text.status, ExitSuccess) << text.err;
  EXPECT_NE(text.out.find("unknown key 0x00000000 (flattened as normal)"),
            std::string::npos)
      << text.out;
  // JSON keeps the word and the key apart, and the key is a string of eight hex digits, so a
  // script can tell one unknown key from another.
  const json info = InfoJson(Path("plain.mirl"), ExitSuccess);
  EXPECT_EQ(info["layers"][0]["blend"], "unknown");
  EXPECT_EQ(info["layers"][0]["blendKey"], "0x00000000");
  ASSERT_EQ(RunTool({"flatten", Path("plain.mirl"), Path("plain.png")}).status,
            ExitSuccess);
  // An opaque layer over an empty canvas in normal mode comes out unchanged, which is what shows
  // the fallback.
  EXPECT_EQ(DecodeFile(Path("plain.png")).rgba,
            (Bytes{10, 20, 30, 255, 10, 20, 30, 255}));
}

TEST_F(CliToolTest, ExportGivesWhatTheOpenSequenceDelivered) {
  mirelle::editor::Editor editor(mirelle::editor::LoadModule());
  const mirelle::editor::OpenedImage opened =
      mirelle::editor::OpenImageFile(editor, SamplePath);
  ASSERT_EQ(opened.result, 0) << opened.message;
  // The loop below indexes three layers, so a different count must end the test here.
  ASSERT_EQ(opened.layers.size(), 3u);

  const std::string dir = Path("layers");
  const ToolOutcome first = RunTool({"export", SamplePath, dir});
  ASSERT_EQ(first.status, ExitSuccess) << first.err;
  // A file name is the two-digit index, a hyphen and the layer's name, with each run of other
  // characters turned into one underscore. "Sky & Sea" gives Sky_Sea; in the third name the space
  // and the two bytes of the ü together give one underscore.
  const char* const names[] = {"00-Sky_Sea.png", "01-Sun.png",
                               "02-Notiz_ber.png"};
  for (size_t i = 0; i < 3; ++i) {
    const RgbaImage image = DecodeFile(fs::path(dir) / names[i]);
    // Every PNG has the size of the canvas, even for the 16 x 16 layer, because the open sequence
    // delivers whole-canvas pixels.
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    EXPECT_EQ(image.rgba, ArgbToRgba(opened.layers[i].pixels)) << names[i];
  }
  EXPECT_EQ(Entries(dir), 3u);

  // Existing files stay unless --force; one layer alone with --layer.
  WriteBytes(fs::path(dir) / names[1], Bytes{'x'});
  // The middle file now holds a single byte. A run without --force has to fail and leave that byte
  // in place.
  const ToolOutcome again = RunTool({"export", SamplePath, dir});
  EXPECT_EQ(again.status, ExitCannotWrite);
  EXPECT_EQ(ReadBytes(fs::path(dir) / names[1]), Bytes{'x'});
  // Only layer 1 is named, so this run replaces the spoilt file and restores the delivered pixels.
  const ToolOutcome forced =
      RunTool({"export", SamplePath, dir, "--layer", "1", "--force"});
  EXPECT_EQ(forced.status, ExitSuccess) << forced.err;
  EXPECT_EQ(DecodeFile(fs::path(dir) / names[1]).rgba,
            ArgbToRgba(opened.layers[1].pixels));
  // Indexes count from 0, so 3 is one past the last layer. The argument parser accepts such a
  // number by itself; it is wrong only for this file, and still counts as a usage error.
  EXPECT_EQ(RunTool({"export", SamplePath, dir, "--layer", "3"}).status,
            ExitUsage);
  EXPECT_EQ(Entries(dir), 3u);
}

TEST_F(CliToolTest, PackThenInfoAndExportGiveEverythingBack) {
  // Three sizes and three alphas, so that a mixed-up layer, a wrong offset or lost transparency
  // would show. The first input has the size expected of the canvas, 4 x 3.
  const std::string a = SolidPng("a.png", 4, 3, {200, 10, 20, 255});
  const std::string b = SolidPng("b.png", 2, 2, {30, 40, 50, 128});
  const std::string c = SolidPng("c.png", 3, 3, {0, 255, 0, 77});
  const std::string out = Path("packed.mirl");
  // Repeated options go to the inputs in order: the second --opacity belongs to b.png. Only two
  // names are given for three inputs, so the last layer is named after its file, "c". --hidden
  // differs in that it takes a layer index.
  const ToolOutcome pack = RunTool({"pack",
                                    out,
                                    a,
                                    b,
                                    c,
                                    "--name",
                                    "Grund",
                                    "--name",
                                    "Sky & \xC3\xBC",
                                    "--opacity",
                                    "255",
                                    "--opacity",
                                    "128",
                                    "--opacity",
                                    "7",
                                    "--blend",
                                    "normal",
                                    "--blend",
                                    "linear-dodge",
                                    "--blend",
                                    "subtract",
                                    "--hidden",
                                    "1"});
  ASSERT_EQ(pack.status, ExitSuccess) << pack.err;

  const json info = InfoJson(out, ExitSuccess);
  EXPECT_EQ(info["width"], 4);
  EXPECT_EQ(info["height"], 3);
  ASSERT_EQ(info["layers"].size(), 3u);
  const struct {
    const char* name;
    bool visible;
    int opacity;
    const char* blend;
  } expected[] = {{"Grund", true, 255, "normal"},
                  {"Sky & \xC3\xBC", false, 128, "linear-dodge"},
                  {"c", true, 7, "subtract"}};
  for (size_t i = 0; i < 3; ++i) {
    const json& layer = info["layers"][i];
    EXPECT_EQ(layer["name"], expected[i].name);
    EXPECT_EQ(layer["visible"], expected[i].visible);
    EXPECT_EQ(layer["opacity"], expected[i].opacity);
    EXPECT_EQ(layer["blend"], expected[i].blend);
  }

  const std::string dir = Path("layers");
  // Export writes the layer's own pixels and applies neither opacity nor visibility. The second
  // layer is hidden at opacity 128 and still comes out with alpha 128, and the third keeps alpha
  // 77 despite its opacity of 7.
  ASSERT_EQ(RunTool({"export", out, dir}).status, ExitSuccess);
  // Each input at the top left of the 4 x 3 canvas, transparent elsewhere.
  const struct {
    const char* file;
    int32_t width, height;
    Bytes rgba;
  } layers[] = {{"00-Grund.png", 4, 3, {200, 10, 20, 255}},
                {"01-Sky.png", 2, 2, {30, 40, 50, 128}},
                {"02-c.png", 3, 3, {0, 255, 0, 77}}};
  for (const auto& layer : layers) {
    const RgbaImage image = DecodeFile(fs::path(dir) / layer.file);
    // Guards the pointer arithmetic below, which assumes 12 pixels of four bytes.
    ASSERT_EQ(image.rgba.size(), 4u * 3u * 4u) << layer.file;
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 4; ++x) {
        const bool inside = x < layer.width && y < layer.height;
        // Rows are 4 pixels wide whatever the layer's own width: x = 1, y = 2 is pixel 9 and
        // starts at byte 36.
        const uint8_t* pixel = &image.rgba[size_t(y * 4 + x) * 4];
        // Outside the input only alpha is compared, since the colour of a fully transparent pixel
        // is not visible.
        EXPECT_EQ(pixel[3], inside ? layer.rgba[3] : 0)
            << layer.file << " " << x << "," << y;
        if (inside) {
          EXPECT_EQ(Bytes(pixel, pixel + 4), layer.rgba) << layer.file;
        }
      }
    }
  }
}

TEST_F(CliToolTest, HostileLayerNamesStayInsideTheFolder) {
  // The names try parent folders, absolute paths, both kinds of separator, a Windows device name,
  // a drive letter, an empty name, control characters alone and a name too long for common file
  // systems.
  const std::vector<std::string> names = {"../x",
                                          "/etc/x",
                                          "a\\b",
                                          "CON",
                                          "",
                                          std::string("\x01\x1F", 2),
                                          std::string(300, 'n') + "/../../y",
                                          "C:\\evil"};
  std::vector<std::string> args = {"pack", Path("names.mirl")};
  // One small PNG for each name, because more names than inputs would be a usage error.
  for (size_t i = 0; i < names.size(); ++i) {
    args.push_back(
        SolidPng("p" + std::to_string(i) + ".png", 1, 1, {1, 2, 3, 255}));
  }
  for (const std::string& name : names) {
    args.push_back("--name");
    args.push_back(name);
  }
  ASSERT_EQ(RunTool(args).status, ExitSuccess);
  // Counted after packing, so that the inputs and the packed file are included and any later
  // difference comes from export.
  const size_t before = Entries(folder_);
  // Neither "out" nor "layers" exists yet; export has to create both.
  const fs::path dir = folder_ / "out" / "layers";
  const ToolOutcome exported =
      RunTool({"export", Path("names.mirl"), dir.string()});
  ASSERT_EQ(exported.status, ExitSuccess) << exported.err;
  // As many files as names means that no two layers landed on the same file, not even the empty
  // name and the one made of control characters.
  EXPECT_EQ(Entries(dir), names.size());
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(entry.is_regular_file()) << file;
    // The allowed set has no slash, backslash or colon, so a name cannot carry a path in it on any
    // platform the tool runs on.
    EXPECT_EQ(file.find_first_not_of(
                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                  "0123456789-_."),
              std::string::npos)
        << file;
    EXPECT_NE(file[0], '.');
  }
  EXPECT_EQ(Entries(folder_), before + 1);  // only the new "out" folder
  // This is where "../x" would land if it were joined to the folder unchanged.
  EXPECT_FALSE(fs::exists(folder_ / "out" / "x"));
}

// For backdrop 153 and source 51, multiply is 153 * 51 / 255 = 30.6, rounded to 31. Screen is 255
// - 102 * 204 / 255 = 173.4, giving 173. Overlay takes its screen half because 153 is above the
// middle: 255 - 2 * 102 * 204 / 255 = 91.8, giving 92.
TEST_F(CliToolTest, FlattenAppliesEveryBlendModeThroughTheModule) {
  // Opaque grey 153 under opaque grey 51 at full opacity; values by hand as
  // in the unit test of the arithmetic.
  const std::pair<const char*, uint8_t> cases[] = {
      {"normal", 51},   {"darken", 51},      {"multiply", 31},
      {"lighten", 153}, {"screen", 173},     {"linear-dodge", 204},
      {"overlay", 92},  {"difference", 102}, {"subtract", 102}};
  const std::string bottom = SolidPng("bottom.png", 2, 1, {153, 153, 153, 255});
  const std::string top = SolidPng("top.png", 2, 1, {51, 51, 51, 255});
  // An opaque blue layer on top of the stack: if flatten ignored visibility, the result would no
  // longer be grey.
  const std::string hidden = SolidPng("hidden.png", 2, 1, {0, 0, 255, 255});
  for (const auto& [mode, value] : cases) {
    SCOPED_TRACE(mode);
    const std::string mirl = Path(std::string(mode) + ".mirl");
    const std::string png = Path(std::string(mode) + ".png");
    // The inputs run from bottom to top. The mode under test is the second --blend and so belongs
    // to the middle layer; the hidden third gets none.
    ASSERT_EQ(RunTool({"pack", mirl, bottom, top, hidden, "--blend", "normal",
                       "--blend", mode, "--hidden", "2"})
                  .status,
              ExitSuccess);
    const ToolOutcome flatten = RunTool({"flatten", mirl, png});
    ASSERT_EQ(flatten.status, ExitSuccess) << flatten.err;
    const RgbaImage image = DecodeFile(png);
    EXPECT_EQ(image.rgba,
              (Bytes{value, value, value, 255, value, value, value, 255}));
  }
}

// ImageMagick's `composite` runs natively only; the test is skipped without
// it (and under Wine).
bool ImageMagickComposite() {
#ifdef _WIN32
  return false;
#else
  // The shell returns a status other than 0 when the program is not found, so one call covers both
  // a missing and a failing program.
  return std::system("composite -version >/dev/null 2>&1") == 0;
#endif
}

// Within single quotes the shell takes everything literally except the quote itself. That one is
// written by closing the quotes, adding an escaped quote and opening them again: a'b becomes
// 'a'\''b'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST_F(CliToolTest, FlattenOfOpaqueLayersMatchesImageMagickWithinOneLevel) {
  if (!ImageMagickComposite()) {
    GTEST_SKIP() << "ImageMagick's composite is not available";
  }
  // Two opaque layers of 16 x 16 varied colours; ImageMagick's operator of
  // the same formula for each mode (its MinusSrc is backdrop - source).
  const std::pair<const char*, const char*> modes[] = {
      {"normal", "Over"},       {"darken", "Darken"},
      {"multiply", "Multiply"}, {"lighten", "Lighten"},
      {"screen", "Screen"},     {"linear-dodge", "LinearDodge"},
      {"overlay", "Overlay"},   {"difference", "Difference"},
      {"subtract", "MinusSrc"}};
  // A small generator with a fixed seed, so a failure repeats with the same pixels. Unsigned
  // arithmetic wraps by definition, and the top byte of the state is used. From seed 1 the first
  // state is 1015568748, whose top byte is 60.
  auto varied = [](uint32_t seed) {
    Bytes rgba;
    uint32_t state = seed;
    for (int i = 0; i < 16 * 16; ++i) {
      for (int c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        rgba.push_back(uint8_t(state >> 24));
      }
      rgba.push_back(255);
    }
    return rgba;
  };
  // The size is fixed at 16 x 16, so `rgba` must hold 1024 bytes, as `varied` returns.
  auto writePng = [this](const std::string& name, const Bytes& rgba) {
    Bytes png;
    std::string error;
    EXPECT_TRUE(EncodePng(16, 16, rgba.data(), PixelOrder::Rgba, png, error));
    return Write(name, png);
  };
  // Different seeds keep the layers unlike each other; equal ones would turn difference and
  // subtract into plain black.
  const std::string bottom = writePng("bottom.png", varied(1));
  const std::string top = writePng("top.png", varied(2));
  for (const auto& [mode, compose] : modes) {
    SCOPED_TRACE(mode);
    const std::string mirl = Path(std::string(mode) + ".mirl");
    ASSERT_EQ(RunTool({"pack", mirl, bottom, top, "--blend", "normal",
                       "--blend", mode})
                  .status,
              ExitSuccess);
    const std::string ours = Path(std::string(mode) + "-ours.png");
    ASSERT_EQ(RunTool({"flatten", mirl, ours}).status, ExitSuccess);
    const std::string theirs = Path(std::string(mode) + "-im.png");
    // composite expects the source first, then the backdrop, then the output. The PNG32: prefix
    // makes it write four 8-bit channels, so that it does not choose a smaller format by itself.
    const std::string command =
        std::string("composite -compose ") + compose + " " + ShellQuoted(top) +
        " " + ShellQuoted(bottom) + " " + ShellQuoted("PNG32:" + theirs);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const RgbaImage a = DecodeFile(ours);
    const RgbaImage b = DecodeFile(theirs);
    // The loop below reads both images with one index, so their sizes must agree.
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) {
      worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    // One level leaves room for different rounding of the same formula: for 30.6, both 30 and 31
    // pass. Taking the maximum over all channels keeps one bad pixel from being averaged away.
    EXPECT_LE(worst, 1);
  }
}

TEST_F(CliToolTest, AFailingWriteLeavesNoOutputAndExistingFilesUntouched) {
  const std::string png = SolidPng("in.png", 2, 2, {1, 2, 3, 255});
  // Into a folder that does not exist.
  EXPECT_EQ(RunTool({"flatten", SamplePath, Path("no/such/out.png")}).status,
            ExitCannotWrite);
  // Unlike export, flatten and pack do not create the folder of their output.
  EXPECT_EQ(RunTool({"pack", Path("no/such/out.mirl"), png}).status,
            ExitCannotWrite);
  // Onto existing files without --force.
  WriteBytes(folder_ / "old.png", Bytes{'o', 'l', 'd'});
  WriteBytes(folder_ / "old.mirl", Bytes{'o', 'l', 'd'});
  EXPECT_EQ(RunTool({"flatten", SamplePath, Path("old.png")}).status,
            ExitCannotWrite);
  EXPECT_EQ(RunTool({"pack", Path("old.mirl"), png}).status, ExitCannotWrite);
  EXPECT_EQ(ReadBytes(folder_ / "old.png"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(ReadBytes(folder_ / "old.mirl"), (Bytes{'o', 'l', 'd'}));
  // A bad input: refused, the existing output untouched even with --force.
  WriteBytes(folder_ / "bad.png", Bytes{'n', 'o', 'p', 'e'});
  // --force allows the replacement, so only the order of work protects the old file here: the
  // input has to be read and accepted before the output is touched.
  EXPECT_EQ(
      RunTool({"pack", Path("old.mirl"), Path("bad.png"), "--force"}).status,
      ExitRefused);
  // A PNG name is given where flatten expects an image file; its four bytes are refused in the
  // same way.
  EXPECT_EQ(
      RunTool({"flatten", Path("bad.png"), Path("old.png"), "--force"}).status,
      ExitRefused);
  EXPECT_EQ(ReadBytes(folder_ / "old.mirl"), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(ReadBytes(folder_ / "old.png"), (Bytes{'o', 'l', 'd'}));
  // No temporary files anywhere.
  EXPECT_EQ(Entries(folder_), 4u);  // in.png, old.png, old.mirl, bad.png
}

TEST_F(CliToolTest, DemoSavesTheSampleAndReopensItUnchanged) {
  const ToolOutcome demo = RunTool({"demo", Path("demo.mirl")});
  // Both streams are printed on failure, because demo reports its own comparison on standard
  // output.
  EXPECT_EQ(demo.status, ExitSuccess) << demo.out << demo.err;
  EXPECT_NE(demo.out.find("round trip: every layer came back"),
            std::string::npos)
      << demo.out;
  EXPECT_NE(demo.out.find("1600 x 666"), std::string::npos) << demo.out;
  // The saved file is opened once more by a separate run, so the result does not rest on demo's
  // own report alone.
  const json info = InfoJson(Path("demo.mirl"), ExitSuccess);
  EXPECT_EQ(info["layers"].size(), 4u);
  // An existing file is kept unless --force, as by every output.
  std::ofstream(Path("kept.mirl")) << "keep";
  // The content "keep" is no valid image, so a later successful info can only come from a real
  // replacement.
  const ToolOutcome kept = RunTool({"demo", Path("kept.mirl")});
  EXPECT_EQ(kept.status, ExitCannotWrite);
  EXPECT_NE(kept.err.find("exists (use --force to replace it)"),
            std::string::npos);
  EXPECT_EQ(mirelle::testing::ReadText(Path("kept.mirl")), "keep");
  EXPECT_EQ(RunTool({"demo", Path("kept.mirl"), "--force"}).status,
            ExitSuccess);
  // The result is not needed; the call itself checks the status and that the output parses.
  InfoJson(Path("kept.mirl"), ExitSuccess);
}

}  // namespace
