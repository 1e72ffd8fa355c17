// `convert` both ways and `thumbnail`, end to end through the module's open
// and save sequences (under Wine: the real MirelleFormat.dll): what comes
// back after .mirl -> .ora -> .mirl, the archive's layout, archives of other
// writers, and hostile archives, which are refused and leave nothing behind.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/OpenSession.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tests/support/ZipArchiveBuilder.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/images/Composite.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/images/ScaleToFit.h"
#include "tools/mirelle/openraster/OraConvert.h"
#include "tools/mirelle/openraster/ZipReader.h"
#include "tools/mirelle/sequences/ModuleSession.h"
#include "tools/mirelle/sequences/SaveDocument.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::ReadBytes;
using mirelle::testing::RunTool;
using mirelle::testing::TextBytes;
using mirelle::testing::ToolOutcome;
using mirelle::testing::WriteZipArchive;
using mirelle::testing::ZipArchiveEntry;
using Bytes = std::vector<uint8_t>;

namespace {

// A PNG that cannot be decoded marks the test as failed but does not stop it: the caller goes on
// with whatever DecodePng left in the image. The size checks and byte comparisons that follow may
// then fail too, so the first message, which carries the decoder's reason, is the one to read.
RgbaImage Decode(const Bytes& png) {
  RgbaImage image;
  std::string error;
  EXPECT_TRUE(DecodePng(png, image, error)) << error;
  return image;
}

// Encodes in memory with the channel order of RgbaImage, red first and alpha last, so that Decode
// gives the same bytes back. The archives in these tests take their layer sources from here, which
// spares them fixture files on disk.
Bytes Png(const RgbaImage& image) {
  Bytes png;
  std::string error;
  EXPECT_TRUE(EncodePng(image.width, image.height, image.rgba.data(),
                        PixelOrder::Rgba, png, error));
  return png;
}

// Pixels that vary in colour and transparency from layer to layer.
RgbaImage Pattern(int32_t width, int32_t height, int seed) {
  RgbaImage image{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The sum passes 255 soon and the casts below keep its low eight bits. For x = 36, y = 22
      // and seed = 8 it is 252 + 286 + 248 = 786, stored as 18; the third channel, 255 - 786,
      // wraps to 237.
      const int v = x * 7 + y * 13 + seed * 31;
      // push_back: GCC 12 warns falsely about inserting short lists.
      image.rgba.push_back(uint8_t(v));
      image.rgba.push_back(uint8_t(v * 3 + seed));
      image.rgba.push_back(uint8_t(255 - v));
      // The fourth byte is 0 in one column out of five, and the seed shifts which: x = 3, 8, 13
      // and so on for seed 2. The first three bytes keep their values there, so a byte comparison
      // also notices colour lost under full transparency.
      image.rgba.push_back(uint8_t((x + seed) % 5 == 0 ? 0 : v * 5 + seed));
    }
  }
  return image;
}

// The layers are pasted in as they stand, so callers escape XML characters themselves and may pass
// malformed markup on purpose. The first child is the topmost layer, the reverse of the order in
// which a .mirl file's layers are read back. The canvas is 8 x 6 unless a test says otherwise.
std::string Stack(const std::string& layers, int w = 8, int h = 6) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><image w=\"" +
         std::to_string(w) + "\" h=\"" + std::to_string(h) + "\"><stack>" +
         layers + "</stack></image>";
}

// Gives the tests a folder of their own through FolderTest, whose Path and Names they use to place
// files and to see what a run left behind. Archive adds what an OpenRaster file must begin with,
// so that a test lists just the entries it is about.
class CliConvertTest : public mirelle::testing::FolderTest {
 protected:
  CliConvertTest() : FolderTest("mirelle-convert") {}

  // An OpenRaster archive: mimetype first, then `entries`.
  std::string Archive(const std::string& name,
                      std::vector<ZipArchiveEntry> entries) {
    // The list was taken by value, so the extra entry stays out of the caller's copy. It has to go
    // in front: OpenRaster wants mimetype as the first entry, and the table of refused archives
    // has a case for an archive without it.
    entries.insert(entries.begin(),
                   {"mimetype", TextBytes("image/openraster"), true});
    EXPECT_TRUE(WriteZipArchive(Path(name), entries));
    return Path(name);
  }
};

// Nine layers, one per blend mode, with opacities at the ends and in
// between, hidden ones, and names XML must escape.
mirelle::editor::SaveImage NineModes(const BlendKeys& keys, int32_t width,
                                     int32_t height) {
  // The keys must come from a module session, because a layer stores the module's key for its
  // blend mode and not the BlendMode number. Callers pass the keys of the same session that then
  // saves the document.
  mirelle::editor::SaveImage document;
  document.width = width;
  document.height = height;
  const uint8_t opacities[] = {255, 0, 1, 127, 128, 200, 254, 3, 77};
  const char* names[] = {"Sky & Sea",
                         "<dark>",
                         "\"multiply\"",
                         "light'er",
                         ("Notiz \xC3\xBC"  // the escape ends before "ber"
                          "ber"),
                         "dodge",
                         "over lay",
                         "diff",
                         "sub"};
  // Both arrays above hold nine entries and are indexed by the mode number, so a tenth blend mode
  // needs a tenth opacity and a tenth name before this loop may run that far.
  for (int i = 0; i < BlendModeCount; ++i) {
    mirelle::editor::SaveLayer layer;
    layer.name = names[i];
    // Hides layers 1, 4 and 7 and shows the other six, so a conversion that set one visibility for
    // the whole file would be noticed.
    layer.visible = i % 3 != 1;
    layer.opacity = opacities[i];
    layer.blendKey = BlendModeKey(BlendMode(i), keys);
    // The layer's number is the seed, so no two layers share their pixels and a swapped pair would
    // show in the comparison.
    layer.samples = Pattern(width, height, i).rgba;
    document.layers.push_back(std::move(layer));
  }
  return document;
}

TEST_F(CliConvertTest, RoundTripKeepsNamesVisibilityOpacityBlendAndPixels) {
  const std::string original = Path("nine.mirl");
  {
    // This session lives just as long as the block: it writes the starting file and is gone before
    // the tool runs. The comparison further down opens a session of its own.
    ModuleSession session;
    ASSERT_TRUE(session.Loaded());
    mirelle::editor::SaveOutcome outcome;
    std::ostringstream err;
    ASSERT_EQ(SaveDocument(session, NineModes(session.Keys(), 37, 23), original,
                           false, outcome, err),
              ExitSuccess)
        << err.str();
  }
  const ToolOutcome toOra = RunTool({"convert", original, Path("nine.ora")});
  ASSERT_EQ(toOra.status, ExitSuccess) << toOra.err;
  // Standard output stays empty on success; the line that tells what was written goes to standard
  // error. Both directions are held to this.
  EXPECT_EQ(toOra.out, "");
  EXPECT_EQ(toOra.err, "wrote " + Path("nine.ora") + " (37 x 23, 9 layers)\n");
  const ToolOutcome back =
      RunTool({"convert", Path("nine.ora"), Path("back.mirl")});
  ASSERT_EQ(back.status, ExitSuccess) << back.err;
  EXPECT_EQ(back.out, "");
  EXPECT_EQ(back.err, "wrote " + Path("back.mirl") + " (37 x 23, 9 layers)\n");

  ModuleSession session;
  // The yardstick is the original as the module reads it back, not the values NineModes put in.
  // What saving itself might change therefore does not count against the conversion, and both
  // sides come from one session, so their blend keys can be compared directly.
  const auto before =
      mirelle::editor::OpenImageFile(session.Editor(), original);
  const auto after =
      mirelle::editor::OpenImageFile(session.Editor(), Path("back.mirl"));
  ASSERT_EQ(before.result, 0);
  ASSERT_EQ(after.result, 0) << after.message;
  EXPECT_EQ(after.width, 37);
  EXPECT_EQ(after.height, 23);
  // This has to be an ASSERT: the loop below indexes nine layers, and a shorter list would be read
  // past its end.
  ASSERT_EQ(after.layers.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after.layers[i].name, before.layers[i].name);
    EXPECT_EQ(after.layers[i].visible, before.layers[i].visible);
    // The archive holds opacity as a decimal with six places, which is fine enough for 8 bits.
    // Opacity 1 becomes 1/255 = 0.003922, and 0.003922 * 255 = 1.0001 rounds back to 1.
    // Neighbouring values lie about 0.0039 apart.
    EXPECT_EQ(after.layers[i].opacity, before.layers[i].opacity);
    EXPECT_EQ(after.layers[i].blendKey, before.layers[i].blendKey);
    // Comparing inside EXPECT_TRUE keeps a failure short: a layer here has 37 * 23 * 4 = 3404
    // bytes, and none of them is printed.
    EXPECT_TRUE(after.layers[i].pixels == before.layers[i].pixels);
  }
}

TEST_F(CliConvertTest, TheArchiveIsLaidOutAsOpenRasterAsks) {
  const std::string sample = MIRELLE_SOURCE_DIR "/examples/sample.mirl";
  ASSERT_EQ(RunTool({"convert", sample, Path("s.ora")}).status, ExitSuccess);
  // mimetype first, stored, with no extra field: its text at offset 38.
  const Bytes bytes = ReadBytes(Path("s.ora"));
  // Makes sure the 54 bytes read next exist, since the iterators below are not checked.
  ASSERT_GT(bytes.size(), 54u);
  // A ZIP local header takes 30 bytes, then comes the 8-byte name, then the 16 bytes of text: 30 +
  // 8 + 16 = 54. An extra field would sit between name and text and push the text away from offset
  // 38, where programs look to recognise the type.
  EXPECT_EQ(std::string(bytes.begin() + 30, bytes.begin() + 54),
            "mimetypeimage/openraster");
  ZipReader zip;
  std::string error;
  ASSERT_TRUE(zip.Open(Path("s.ora"), error)) << error;
  std::vector<std::string> names;
  for (const ZipEntry& entry : zip.Entries()) names.push_back(entry.name);
  // Each layer's PNG as the layer arrives; stack.xml once all are known.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "mimetype", "data/layer0.png", "data/layer1.png",
                       "data/layer2.png", "stack.xml",
                       "Thumbnails/thumbnail.png", "mergedimage.png"}));
  // Method 0 is "stored" in the ZIP format, so the type can be read without inflating anything.
  EXPECT_EQ(zip.Entries()[0].method, 0);
  Bytes xml;
  ASSERT_TRUE(zip.Read(*zip.Find("stack.xml"), 1 << 20, xml, error));
  const std::string text(xml.begin(), xml.end());
  // The file's first layer is the bottom one: the last child.
  const size_t sun = text.find("name=\"Sun\"");
  // The order Notiz, Sun, Sky in the text is top to bottom. If the Notiz or the Sun layer were not
  // found at all, the checks would fail as well: find then gives npos, the largest size_t, which
  // is less than nothing.
  EXPECT_LT(text.find("name=\"Notiz \xC3\xBC"
                      "ber\""),
            sun);
  EXPECT_LT(sun, text.find("name=\"Sky &amp; Sea\""));
  // An opacity byte of 204 is what gives this text, as 204/255 = 0.8 exactly. The attributes are
  // searched as one string, so their order and the six decimals are part of what is checked.
  EXPECT_NE(text.find("opacity=\"0.800000\" visibility=\"visible\" "
                      "composite-op=\"svg:screen\""),
            std::string::npos)
      << text;

  // The merged image is the flatten result.
  ASSERT_EQ(RunTool({"flatten", sample, Path("flat.png")}).status, ExitSuccess);
  Bytes merged;
  ASSERT_TRUE(zip.Read(*zip.Find("mergedimage.png"), 1 << 24, merged, error));
  // Pixels are compared after decoding, not the PNG files byte for byte, so the two may be
  // compressed differently or carry different chunks.
  EXPECT_TRUE(Decode(merged).rgba == Decode(ReadBytes(Path("flat.png"))).rgba);
}

TEST_F(CliConvertTest, ThumbnailsFitTheirSizeAndAreTheFlattenedImageScaled) {
  const std::string sample = MIRELLE_SOURCE_DIR "/examples/sample.mirl";
  ASSERT_EQ(RunTool({"flatten", sample, Path("flat.png")}).status, ExitSuccess);
  const RgbaImage flat = Decode(ReadBytes(Path("flat.png")));
  const ToolOutcome small =
      RunTool({"thumbnail", sample, Path("t.png"), "--size", "16"});
  ASSERT_EQ(small.status, ExitSuccess) << small.err;
  EXPECT_EQ(small.out, "");
  // The longer side is brought to the size asked for and the other follows: 64 x 48 at 16 is a
  // quarter, so 16 x 12. The message names both the new and the full size.
  EXPECT_EQ(small.err, "wrote " + Path("t.png") + " (16 x 12 of 64 x 48)\n");
  const RgbaImage thumbnail = Decode(ReadBytes(Path("t.png")));
  // The expected pixels come from ScaleToFit itself, run here on the decoded flatten result. This
  // shows that the tool flattens first and scales after; it does not test the arithmetic of the
  // scaling.
  EXPECT_TRUE(thumbnail.rgba == ScaleToFit(flat.rgba, 64, 48, 16).rgba);
  // Never enlarged; an existing output is kept without --force.
  EXPECT_EQ(RunTool({"thumbnail", sample, Path("big.png")}).status,
            ExitSuccess);
  EXPECT_EQ(Decode(ReadBytes(Path("big.png"))).width, 64);
  const ToolOutcome again = RunTool({"thumbnail", sample, Path("t.png")});
  EXPECT_EQ(again.status, ExitCannotWrite);
  // The refused run had no --size and would have produced an image 64 wide, as big.png shows. A
  // width of 16 therefore proves that the first thumbnail is still in place.
  EXPECT_EQ(Decode(ReadBytes(Path("t.png"))).width, 16);
  EXPECT_EQ(RunTool({"thumbnail", sample, Path("x.png"), "--size", "0"}).status,
            ExitUsage);

  // A large canvas: the archive's thumbnail is at most 256 a side.
  {
    ModuleSession session;
    mirelle::editor::SaveImage wide = NineModes(session.Keys(), 600, 150);
    // One layer is enough here, since what matters is the shape of the canvas. It is the first
    // one, visible and fully opaque.
    wide.layers.resize(1);
    mirelle::editor::SaveOutcome outcome;
    std::ostringstream err;
    ASSERT_EQ(
        SaveDocument(session, wide, Path("wide.mirl"), false, outcome, err),
        ExitSuccess);
  }
  ASSERT_EQ(RunTool({"convert", Path("wide.mirl"), Path("wide.ora")}).status,
            ExitSuccess);
  ZipReader zip;
  std::string error;
  ASSERT_TRUE(zip.Open(Path("wide.ora"), error));
  Bytes png;
  ASSERT_TRUE(
      zip.Read(*zip.Find("Thumbnails/thumbnail.png"), 1 << 20, png, error));
  const RgbaImage archived = Decode(png);
  // 600 x 150 shrinks by 256/600, which takes the height to 150 * 256 / 600 = 64 exactly, so no
  // rounding is involved.
  EXPECT_EQ(archived.width, 256);
  EXPECT_EQ(archived.height, 64);
}

TEST_F(CliConvertTest, ArchivesOfOtherWritersArePlacedByTheirOffsets) {
  // A 2 x 2 red layer at (-1, 5) on an 8 x 6 canvas, in a nested stack,
  // and a 1 x 1 blue layer at (7, 0) with an operation we do not have.
  RgbaImage red{
      2, 2,
      Bytes{255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}};
  RgbaImage blue{1, 1, {0, 0, 255, 255}};
  // Between them the two layers touch three edges of the canvas. Red reaches one column past the
  // left edge and one row past the bottom, so a single pixel of its four stays; blue sits exactly
  // in the top right corner.
  const std::string ora = Archive(
      "other.ora",
      {{"stack.xml",
        TextBytes(Stack(
            "<layer name=\"blue\" src=\"data/b.png\" x=\"7\" y=\"0\" "
            "composite-op=\"svg:color-dodge\" opacity=\"0.25\"/>"
            "<stack name=\"group\"><layer name=\"red\" src=\"data/r.png\" "
            "x=\"-1\" y=\"5\" visibility=\"hidden\"/></stack>"))},
       {"data/b.png", Png(blue), true},
       {"data/r.png", Png(red)}});
  // Every layer kept, as they are: the operation drawn as normal.
  const ToolOutcome converted =
      RunTool({"convert", ora, Path("other.mirl"), "--keep-layers"});
  ASSERT_EQ(converted.status, ExitSuccess) << converted.err;
  EXPECT_NE(converted.err.find("layer \"blue\": composite-op "
                               "\"svg:color-dodge\" has no Mirelle blend "
                               "mode; drawn as normal, the look changes"),
            std::string::npos)
      << converted.err;
  // The group passes through: flattening it changes nothing, unnamed.
  EXPECT_EQ(converted.err.find("group"), std::string::npos) << converted.err;

  ModuleSession session;
  const auto image =
      mirelle::editor::OpenImageFile(session.Editor(), Path("other.mirl"));
  ASSERT_EQ(image.result, 0) << image.message;
  ASSERT_EQ(image.layers.size(), 2u);
  const auto& bottom = image.layers[0];
  EXPECT_EQ(bottom.name, "red");
  EXPECT_FALSE(bottom.visible);
  const auto& top = image.layers[1];
  EXPECT_EQ(top.name, "blue");
  // 0.25 * 255 = 63.75, rounded to the nearest step and not cut down to 63.
  EXPECT_EQ(top.opacity, 64);
  EXPECT_EQ(BlendModeFromKey(top.blendKey, session.Keys()), BlendMode::Normal);
  // Transparency, red, green, blue per pixel.
  auto pixel = [&](const mirelle::editor::OpenedLayer& layer, int x, int y) {
    // A layer read back covers the whole canvas, whatever the size of its PNG was, so the row
    // length is the canvas width of 8. Pixel (0, 5) starts at byte (5 * 8 + 0) * 4 = 160.
    const uint8_t* p = layer.pixels.data() + (size_t(y) * 8 + size_t(x)) * 4;
    return Bytes(p, p + 4);
  };
  // With x = -1 the PNG's second column lands on canvas column 0, and with y = 5 its first row
  // lands on the last canvas row. The next two checks show that the pixels to the right and above
  // stay transparent.
  EXPECT_EQ(pixel(bottom, 0, 5), (Bytes{255, 255, 0, 0}));
  EXPECT_EQ(pixel(bottom, 1, 5)[0], 0);
  EXPECT_EQ(pixel(bottom, 0, 4)[0], 0);
  EXPECT_EQ(pixel(top, 7, 0), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(pixel(top, 6, 0)[0], 0);
}

TEST_F(CliConvertTest, HostileArchivesAreRefusedAndWriteNothing) {
  const Bytes png = Png(RgbaImage{8, 6, Bytes(8 * 6 * 4, 200)});
  const ZipArchiveEntry goodStack{
      "stack.xml", TextBytes(Stack("<layer name=\"a\" src=\"data/a.png\"/>"))};
  const ZipArchiveEntry goodLayer{"data/a.png", png, true};
  std::string deep;
  // The 200 elements are left open. The reader is expected to complain of the depth, so it has to
  // notice that on the way down, before it could find the end tags wanting.
  for (int i = 0; i < 200; ++i) deep += "<stack>";
  // Each row pairs an archive with a part of the message it must cause, so that a refusal for
  // another reason fails. The broken PNG keeps 40 bytes: 8 of signature, 25 of IHDR and 7 of the
  // next chunk, so its header is whole. The tall canvas is 1 pixel wide, so its side is what gives
  // it away. The declared size of 3 << 30 is the 3221225472 in the message.
  const struct {
    const char* what;
    std::vector<ZipArchiveEntry> entries;
    bool withMimetype;
    const char* message;
  } cases[] = {
      {"path traversal",
       {goodStack, goodLayer, {"../../escaped.png", png}},
       true,
       "the entry name \"../../escaped.png\" would leave the archive's "
       "folder"},
      {"absolute name", {goodStack, {"/tmp/a.png", png}}, true, "is absolute"},
      {"duplicate names",
       {goodStack, goodLayer, goodLayer},
       true,
       "the entry name \"data/a.png\" appears twice"},
      {"zip bomb",
       {goodStack, {"data/a.png", Bytes(64), false, int64_t(3) << 30}},
       true,
       "declares 3221225472 bytes"},
      {"missing stack.xml", {goodLayer}, true, "the archive has no stack.xml"},
      {"deep nesting",
       {{"stack.xml", TextBytes(Stack(deep))}, goodLayer},
       true,
       "stack.xml: elements nest more than 32 deep"},
      {"tall canvas",
       {{"stack.xml", TextBytes(Stack("<layer name=\"a\" src=\"data/a.png\"/>",
                                      1, 67108864))},
        goodLayer},
       true,
       "a side may be at most 32767 pixels"},
      {"source outside",
       {{"stack.xml", TextBytes(Stack("<layer name=\"a\" src=\"../a.png\"/>"))},
        goodLayer},
       true,
       "layer \"a\": the entry name \"../a.png\" would leave"},
      {"missing source",
       {{"stack.xml",
         TextBytes(Stack("<layer name=\"a\" src=\"data/b.png\"/>"))},
        goodLayer},
       true,
       "its source \"data/b.png\" is not in the archive"},
      {"broken PNG",
       {goodStack, {"data/a.png", Bytes(png.begin(), png.begin() + 40)}},
       true,
       "layer \"a\": \"data/a.png\" is not a usable PNG"},
      {"no mimetype", {goodStack, goodLayer}, false, "no mimetype entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is emptied for every case, because the listing at the end of the loop must show
    // the files of this run alone.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    if (c.withMimetype) {
      Archive("in.ora", c.entries);
    } else {
      // Written without the helper, which would have put the mimetype entry in.
      ASSERT_TRUE(WriteZipArchive(Path("in.ora"), c.entries));
    }
    const ToolOutcome outcome =
        RunTool({"convert", Path("in.ora"), Path("out.mirl")});
    EXPECT_EQ(outcome.status, ExitRefused);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    // The input is the sole file left: no out.mirl, and no partial or temporary file beside it
    // either.
    EXPECT_EQ(Names(), std::vector<std::string>{"in.ora"});
  }
  // Not an archive at all, and a file that is not there.
  std::ofstream(Path("in.ora"), std::ios::binary) << "not a zip";
  EXPECT_NE(RunTool({"convert", Path("in.ora"), Path("out.mirl")})
                .err.find("not a zip archive"),
            std::string::npos);
  EXPECT_NE(RunTool({"convert", Path("none.ora"), Path("out.mirl")})
                .err.find("cannot read"),
            std::string::npos);
  EXPECT_EQ(Names(), std::vector<std::string>{"in.ora"});
}

TEST_F(CliConvertTest, OutputsAreChosenByExtensionAndKeptWithoutForce) {
  const std::string sample = MIRELLE_SOURCE_DIR "/examples/sample.mirl";
  // A wrong target, then twice the same kind on both sides. The last pair names an x.ora that does
  // not exist, yet the answer is a usage error and not a read error: the extensions are judged
  // before the input is opened.
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{
           {sample, Path("x.png")},
           {sample, Path("x.mirl")},
           {Path("x.ora"), Path("y.ora")}}) {
    const ToolOutcome outcome = RunTool({"convert", from, to});
    EXPECT_EQ(outcome.status, ExitUsage) << to;
    EXPECT_NE(outcome.err.find("the extensions must be .mirl and .ora"),
              std::string::npos);
  }
  std::ofstream(Path("kept.ora")) << "keep";
  EXPECT_EQ(RunTool({"convert", sample, Path("kept.ora")}).status,
            ExitCannotWrite);
  EXPECT_EQ(ReadBytes(Path("kept.ora")), TextBytes("keep"));
  EXPECT_EQ(RunTool({"convert", sample, Path("kept.ora"), "--force"}).status,
            ExitSuccess);
  // The replaced file reads as an archive now, which shows that --force wrote a whole new file
  // over the text.
  EXPECT_EQ(RunTool({"convert", Path("kept.ora"), Path("k.mirl")}).status,
            ExitSuccess);
  // Upper-case extensions count too.
  EXPECT_EQ(RunTool({"convert", Path("k.mirl"), Path("K.ORA")}).status,
            ExitSuccess);
  // The list is in byte order, where upper case comes before lower case and "." before "e". That
  // it holds three names also shows that the refused runs above left no x.png, x.mirl or y.ora.
  EXPECT_EQ(Names(), (std::vector<std::string>{"K.ORA", "k.mirl", "kept.ora"}));
}

}  // namespace

namespace {

// A canvas of one colour (red, green, blue, transparency).
RgbaImage Solid(int32_t width, int32_t height, Bytes rgba) {
  // The four bytes are in PNG order with alpha last, while pixels read back through At start with
  // the transparency. {200, 100, 50, 255} given here returns as {255, 200, 100, 50}.
  RgbaImage image{width, height, {}};
  for (int32_t i = 0; i < width * height; ++i) {
    image.rgba.insert(image.rgba.end(), rgba.begin(), rgba.end());
  }
  return image;
}

// Does for a canvas of any width what a lambda in an earlier test does for one 8 wide. Nothing is
// checked against the layer's size, so x and y must lie on the canvas.
Bytes At(const mirelle::editor::OpenedLayer& layer, int32_t width, int x,
         int y) {
  const uint8_t* p = layer.pixels.data() + (size_t(y) * width + x) * 4;
  return Bytes(p, p + 4);
}

}  // namespace

TEST_F(CliConvertTest, AnIsolatedGroupBecomesOneLayerThatKeepsTheLook) {
  // Inside the group blue multiplies red where red is (the right half)
  // and shows alone where it is not: black and blue. Flattened in place,
  // blue would multiply the green backdrop in the left half too (black).
  RgbaImage red = Solid(4, 2, {255, 0, 0, 255});
  for (int y = 0; y < 2; ++y) {
    // Clears the alpha of columns 0 and 1 in both rows, which leaves red in the right half. The
    // colour bytes stay, so a merge that ignored alpha would turn the left half black as well.
    for (int x = 0; x < 2; ++x) red.rgba[(y * 4 + x) * 4 + 3] = 0;
  }
  const std::string ora = Archive(
      "group.ora",
      {{"stack.xml",
        TextBytes(
            Stack("<stack name=\"Light\" isolation=\"isolate\" opacity=\"0.6\" "
                  "composite-op=\"svg:screen\">"
                  "<layer name=\"Glow\" src=\"data/blue.png\" "
                  "composite-op=\"svg:multiply\"/>"
                  "<layer name=\"Shade\" src=\"data/red.png\"/></stack>"
                  "<layer name=\"Back\" src=\"data/green.png\"/>",
                  4, 2))},
       {"data/blue.png", Png(Solid(4, 2, {0, 0, 255, 255}))},
       {"data/red.png", Png(red)},
       {"data/green.png", Png(Solid(4, 2, {0, 255, 0, 255}))}});
  const ToolOutcome converted = RunTool({"convert", ora, Path("g.mirl")});
  ASSERT_EQ(converted.status, ExitSuccess) << converted.err;
  EXPECT_NE(converted.err.find("layers \"Shade\" and \"Glow\" of group "
                               "\"Light\" merged: the group's operation is "
                               "svg:screen"),
            std::string::npos)
      << converted.err;
  ModuleSession session;
  const auto image =
      mirelle::editor::OpenImageFile(session.Editor(), Path("g.mirl"));
  ASSERT_EQ(image.result, 0) << image.message;
  ASSERT_EQ(image.layers.size(), 2u);
  const auto& group = image.layers[1];
  EXPECT_EQ(group.name, "Light");
  // 0.6 * 255 = 153. The group's opacity and its screen operation move to the merged layer and are
  // not worked into its pixels, which is why those are still fully opaque below.
  EXPECT_EQ(group.opacity, 153);
  EXPECT_EQ(BlendModeFromKey(group.blendKey, session.Keys()),
            BlendMode::Screen);
  // Column 0 is in the half without red, so blue stands unchanged. Column 3 has red beneath: (0,
  // 0, 255) times (255, 0, 0) is 0 in every channel, opaque black.
  EXPECT_EQ(At(group, 4, 0, 0), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(At(group, 4, 3, 1), (Bytes{255, 0, 0, 0}));
}

TEST_F(CliConvertTest, APassThroughGroupKeepsItsLayers) {
  const std::string ora = Archive(
      "pass.ora",
      {{"stack.xml",
        TextBytes(Stack("<stack name=\"Light\" isolation=\"auto\" x=\"1\">"
                        "<layer name=\"Glow\" src=\"data/a.png\" "
                        "composite-op=\"svg:multiply\" opacity=\"0.5\"/>"
                        "</stack><layer name=\"Back\" src=\"data/a.png\"/>"))},
       {"data/a.png", Png(Solid(8, 6, {10, 20, 30, 255}))}});
  const ToolOutcome converted = RunTool({"convert", ora, Path("p.mirl")});
  ASSERT_EQ(converted.status, ExitSuccess) << converted.err;
  // Nothing is lost when this group is dissolved: its layers keep their own operation and opacity
  // and take on its offset. So the conversion has nothing to warn about.
  EXPECT_EQ(converted.err.find("warning"), std::string::npos) << converted.err;
  ModuleSession session;
  const auto image =
      mirelle::editor::OpenImageFile(session.Editor(), Path("p.mirl"));
  ASSERT_EQ(image.layers.size(), 2u);
  EXPECT_EQ(image.layers[1].name, "Glow");
  // 0.5 * 255 = 127.5, which is rounded up.
  EXPECT_EQ(image.layers[1].opacity, 128);
  EXPECT_EQ(BlendModeFromKey(image.layers[1].blendKey, session.Keys()),
            BlendMode::Multiply);
  EXPECT_EQ(At(image.layers[1], 8, 0, 0)[0], 0);  // moved right by the group
}

TEST_F(CliConvertTest, AnOperationTheFormatLacksIsDrawnOntoWhatLiesBeneath) {
  // dst-out cuts the opaque top row out of the backdrop; the hidden layer
  // in between changes nothing and stays, hidden, above the merge.
  RgbaImage cutter = Solid(2, 2, {0, 0, 0, 0});
  // Bytes 3 and 7 are the alpha of the two pixels of row 0; row 1 stays transparent and so cuts
  // nothing.
  cutter.rgba[3] = cutter.rgba[7] = 255;
  const std::string stack = Stack(
      "<layer name=\"Cut\" src=\"data/cut.png\" "
      "composite-op=\"svg:dst-out\"/>"
      "<layer name=\"Ghost\" src=\"data/back.png\" "
      "visibility=\"hidden\" composite-op=\"svg:hue\"/>"
      "<layer name=\"Back\" src=\"data/back.png\" opacity=\"0.5\"/>",
      2, 2);
  const std::string ora = Archive(
      "cut.ora", {{"stack.xml", TextBytes(stack)},
                  {"data/cut.png", Png(cutter)},
                  {"data/back.png", Png(Solid(2, 2, {200, 100, 50, 255}))}});
  const ToolOutcome converted = RunTool({"convert", ora, Path("c.mirl")});
  ASSERT_EQ(converted.status, ExitSuccess) << converted.err;
  EXPECT_NE(converted.err.find("layers \"Back\" and \"Cut\" merged: \"Cut\" "
                               "has the operation svg:dst-out, which a Mirelle "
                               "file cannot hold"),
            std::string::npos)
      << converted.err;
  ModuleSession session;
  const auto image =
      mirelle::editor::OpenImageFile(session.Editor(), Path("c.mirl"));
  ASSERT_EQ(image.layers.size(), 2u);
  const auto& merged = image.layers[0];
  // The merged layer takes the name of the upper of the two, and the place of the lower one at the
  // bottom of the file.
  EXPECT_EQ(merged.name, "Cut");
  // The backdrop's opacity of 0.5 has gone into the pixels, because the cut was worked out with
  // it. The layer itself must then be at 255, or the half would count twice. In row 1, which the
  // cutter leaves alone, the alpha is 0.5 * 255 = 127.5, rounded to 128.
  EXPECT_EQ(merged.opacity, 255);
  EXPECT_EQ(At(merged, 2, 0, 0)[0], 0);
  EXPECT_EQ(At(merged, 2, 1, 1), (Bytes{128, 200, 100, 50}));
  EXPECT_EQ(image.layers[1].name, "Ghost");
  EXPECT_FALSE(image.layers[1].visible);

  // --keep-layers: all three, the look changed with a warning each.
  const ToolOutcome kept =
      RunTool({"convert", ora, Path("k.mirl"), "--keep-layers"});
  ASSERT_EQ(kept.status, ExitSuccess) << kept.err;
  EXPECT_NE(kept.err.find("layer \"Cut\": composite-op \"svg:dst-out\" has "
                          "no Mirelle blend mode; drawn as normal"),
            std::string::npos)
      << kept.err;
  const auto all =
      mirelle::editor::OpenImageFile(session.Editor(), Path("k.mirl"));
  EXPECT_EQ(all.layers.size(), 3u);
}

TEST_F(CliConvertTest, PngSamplesAreTakenAsStoredWhateverTheirGamma) {
  Bytes png = Png(Solid(2, 1, {100, 150, 200, 255}));
  // A gAMA chunk of 1.0 after IHDR (8 + 25 bytes): a reader that applied
  // it would brighten every sample.
  Bytes chunk = {0, 0, 0, 4, 'g', 'A', 'M', 'A', 0, 1, 0x86, 0xA0};
  // A PNG chunk's check value covers its type and data but not its length, hence the start at byte
  // 4 and 4 + 4 = 8 bytes. It must be right, or the decoder could object to the chunk instead of
  // reading the gamma. The value itself is 0x186A0 = 100000, as PNG stores gamma times 100000.
  const uLong crc = crc32(0, chunk.data() + 4, 8);
  // PNG numbers have their highest byte first, so the shift runs from 24 down to 0.
  for (int shift = 24; shift >= 0; shift -= 8) {
    chunk.push_back(uint8_t(crc >> shift));
  }
  png.insert(png.begin() + 33, chunk.begin(), chunk.end());
  // Without a sRGB chunk the gamma is the only colour information left.
  EXPECT_EQ(Decode(png).rgba, (Bytes{100, 150, 200, 255, 100, 150, 200, 255}));
}

TEST_F(CliConvertTest, OnlyOneDecodedLayerIsHeldAtATime) {
  // 16 layers of 64 x 64: with each layer's pixels released when the next
  // is prepared, no more than one canvas of pixels is ever held.
  std::string layers;
  std::vector<ZipArchiveEntry> entries;
  for (int i = 0; i < 16; ++i) {
    const std::string source = "data/l" + std::to_string(i) + ".png";
    layers += "<layer name=\"L" + std::to_string(i) + "\" src=\"" + source +
              "\" composite-op=\"svg:multiply\"/>";
    entries.push_back({source, Png(Pattern(64, 64, i))});
  }
  // The description can be written only now that the loop has collected the layers. It goes in
  // front of their PNGs, and Archive then puts the mimetype before it.
  entries.insert(entries.begin(),
                 {"stack.xml", TextBytes(Stack(layers, 64, 64))});
  Conversion job;
  job.input = Archive("many.ora", entries);
  job.output = Path("many.mirl");
  job.quiet = true;
  int64_t peak = 0;
  int calls = 0;
  std::ostringstream err;
  // Called directly and not through RunTool, since the callback that reports the bytes held has no
  // counterpart on the command line.
  ASSERT_EQ(ConvertOraToMirl(job, err,
                             [&](int64_t held) {
                               peak = std::max(peak, held);
                               ++calls;
                             }),
            ExitSuccess)
      << err.str();
  EXPECT_EQ(calls, 16);
  // One canvas is 64 * 64 * 4 = 16384 bytes; two layers held together would report 32768. The
  // count of 16 calls shows that the peak was taken over all layers.
  EXPECT_EQ(peak, 64 * 64 * 4);
}

TEST_F(CliConvertTest, LimitsAreCheckedBeforeAnyPixelIsInflated) {
  // A layer PNG beyond --max-pixels is refused from its header.
  const std::string ora = Archive(
      "big.ora",
      {{"stack.xml",
        TextBytes(Stack("<layer name=\"a\" src=\"data/a.png\"/>", 4, 4))},
       {"data/a.png", Png(Solid(40, 40, {1, 2, 3, 255}))}});
  // The limit of 100 lets the canvas of 4 x 4 = 16 pixels pass and stops the layer of 40 x 40 =
  // 1600. The next run sets it to 15, one below the canvas, and so meets the earlier check with
  // the same file.
  const ToolOutcome refused =
      RunTool({"convert", ora, Path("b.mirl"), "--max-pixels", "100"});
  EXPECT_EQ(refused.status, ExitRefused);
  EXPECT_NE(refused.err.find("PNG of 40 x 40 pixels is larger than 100"),
            std::string::npos)
      << refused.err;
  // A canvas beyond it, before any layer is read.
  const ToolOutcome canvas =
      RunTool({"convert", ora, Path("b.mirl"), "--max-pixels", "15"});
  EXPECT_EQ(canvas.status, ExitRefused);
  EXPECT_NE(canvas.err.find("is above the limit of 15"), std::string::npos)
      << canvas.err;
  // The work of the whole archive: 3 source layers and 3 written, each a
  // canvas of 4 x 4, is 96 pixels; nothing is written above the budget.
  const std::string three = Archive(
      "three.ora",
      {{"stack.xml", TextBytes(Stack("<layer name=\"a\" src=\"data/a.png\"/>"
                                     "<layer name=\"b\" src=\"data/a.png\"/>"
                                     "<layer name=\"c\" src=\"data/a.png\"/>",
                                     4, 4))},
       {"data/a.png", Png(Solid(4, 4, {1, 2, 3, 255}))}});
  const ToolOutcome work =
      RunTool({"convert", three, Path("w.mirl"), "--max-work", "95"});
  EXPECT_EQ(work.status, ExitRefused);
  EXPECT_NE(work.err.find("the work of 6 layers of 4 x 4 pixels (96 pixels "
                          "to expand and composite) is above the limit of 95 "
                          "pixels; --max-work PIXELS raises it"),
            std::string::npos)
      << work.err;
  EXPECT_FALSE(fs::exists(Path("w.mirl")));
  // The limit is inclusive: 6 * 16 = 96 pixels pass at 96 and are refused at 95. This also shows
  // that the archive itself is sound and the budget was the sole reason for the refusal.
  EXPECT_EQ(
      RunTool({"convert", three, Path("w.mirl"), "--max-work", "96"}).status,
      ExitSuccess);
}

// The root element is spelled out here because Stack has no way to add the namespace and the
// attribute. The file is still converted, with a warning that names the attribute and its value.
TEST_F(CliConvertTest, ALinearLightDocumentIsNamedInAWarning) {
  const std::string ora =
      Archive("linear.ora",
              {{"stack.xml",
                TextBytes("<image w=\"2\" h=\"2\" "
                          "xmlns:mypaint=\"http://mypaint.org/ns/openraster\" "
                          "mypaint:eotf=\"2.2\"><stack><layer name=\"a\" "
                          "src=\"data/a.png\"/></stack></image>")},
               {"data/a.png", Png(Solid(2, 2, {1, 2, 3, 255}))}});
  const ToolOutcome converted = RunTool({"convert", ora, Path("l.mirl")});
  ASSERT_EQ(converted.status, ExitSuccess) << converted.err;
  EXPECT_NE(converted.err.find("composited in linear light "
                               "(mypaint:eotf=\"2.2\")"),
            std::string::npos)
      << converted.err;
}
