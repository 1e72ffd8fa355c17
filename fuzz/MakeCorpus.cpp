// Writes the seed corpora: fuzz/corpus/fuzz_open (the example file, the
// tests' data files, the tests' hand-built edge cases, files saved through
// the module), fuzz/corpus/fuzz_description (the INFO texts of those files
// and descriptions of the parser's edge cases), fuzz/corpus/fuzz_save
// (recipes of the documents the save tests use), fuzz/corpus/fuzz_expansion
// (blocks at the edges of the growth rule), and fuzz/corpus/fuzz_ora and
// fuzz_orastack (OpenRaster archives and their stack.xml texts), and
// fuzz/corpus/fuzz_diagnosis (the files of fuzz_open).
// Run by `scripts/fuzz.sh --make-corpus`; the output is committed.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"
#include "fuzz/support/ExpansionRecipe.h"
#include "fuzz/support/SaveRecipe.h"
#include "tests/support/CraftedStreams.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/SampleFile.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/openraster/ZipReader.h"
#include "tools/mirelle/openraster/ZipWriter.h"

using namespace mirelle;
using testing::Bytes;
using testing::ImageXml;
using testing::MirelleFileBuilder;

namespace {

// Creates the directory first and ignores mkdir's result, so a directory that already exists is no
// error; a directory that could not be made shows up as a failed write, which ends the program
// with status 1. Only the last path component is created, so the parent must exist.
void Write(const std::string& dir, const std::string& name,
           const Bytes& bytes) {
  mkdir(dir.c_str(), 0755);
  if (!editor::WriteWholeFile(dir + "/" + name, bytes)) {
    std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
    std::exit(1);
  }
}

// Assembles the value in unsigned arithmetic, because shifting a high byte into the sign bit of an
// int is not portable. Bytes 00 00 01 02 give 258; a first byte of 0x80 or more gives a negative
// number, which InfoTexts treats as the end of the file.
int32_t BigEndian(const uint8_t* p) {
  return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                 (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

// The bodies of the INFO chunks of a well-formed file.
std::vector<Bytes> InfoTexts(const Bytes& file) {
  std::vector<Bytes> texts;
  // The walk begins after the first 24 bytes and needs 8 more for a chunk head, so a file shorter
  // than 32 bytes yields no texts.
  size_t at = 24;
  while (at + 8 <= file.size()) {
    // A head is a four-byte tag followed by a four-byte length; the loop condition has already
    // made sure that all eight bytes can be read.
    const int32_t length = BigEndian(&file[at + 4]);
    const bool info = std::string(file.begin() + long(at),
                                  file.begin() + long(at) + 4) == "INFO";
    at += 8;
    // The sign must be tested before the cast: a length of -1 would become the largest size_t, the
    // sum would wrap to at - 1, and the bounds test would pass. A chunk that runs past the end
    // stops the walk, but the texts found so far are kept.
    if (length < 0 || at + size_t(length) > file.size()) break;
    if (info)
      texts.emplace_back(file.begin() + long(at),
                         file.begin() + long(at) + length);
    at += size_t(length);
  }
  return texts;
}

// Edge cases of the container the tests build by hand, small.
std::vector<std::pair<std::string, Bytes>> EdgeFiles() {
  const Bytes tiny = testing::PatternPixels(4, 3, 7);
  // The second layer's rectangle is 2 x 2 at 1,1, inside the 4 x 3 image. Only "two-layers" gives
  // it a 2 x 2 block; the other files that use this text carry 4 x 3 blocks or no full set of
  // layers.
  const std::string twoLayers = ImageXml(
      4, 3,
      {R"(name="a" visible="true" alpha="1" blendmode="0")",
       R"(name="b &amp; c" visible="false" alpha="0.5" blendmode="2" x="1" y="1" width="2" height="2")"});
  std::vector<std::pair<std::string, Bytes>> files;
  files.push_back({"header-only", MirelleFileBuilder().Header().Build()});
  // A tag and two 32-bit numbers make 4 + 4 + 4 = 12 bytes, which ends well before the offset
  // where chunks start, so this file adds no description.
  files.push_back(
      {"twelve-bytes",
       MirelleFileBuilder().Tag("KNVS").Int32(16).Int32(1).Build()});
  // A header with another version number in front of a description, with no layer chunk after it.
  files.push_back({"newer-version",
                   MirelleFileBuilder().Header(2).Info(twoLayers).Build()});
  files.push_back(
      {"two-layers", MirelleFileBuilder()
                         .Header(1, 16, 4, 3)
                         .Info(twoLayers)
                         .Layer(tiny)
                         .Layer(testing::SolidPixels(2, 2, 128, 1, 2, 3))
                         .Build()});
  // One layer block stands ahead of the description, and only one follows it although the
  // description names two layers.
  files.push_back({"layer-before-info", MirelleFileBuilder()
                                            .Header()
                                            .Layer(tiny)
                                            .Info(twoLayers)
                                            .Layer(tiny)
                                            .Build()});
  // Chunks with other tags stand before, between and after the ones that matter, and the first
  // LAYR chunk has length 0, so the two layers get one empty block and one full one.
  files.push_back({"skipped-chunks", MirelleFileBuilder()
                                         .Header(1, 100)
                                         .Chunk("SELE", Bytes(9, 1))
                                         .Info(twoLayers)
                                         .Chunk("THMB", Bytes(5, 2))
                                         .ChunkClaiming("LAYR", 0)
                                         .Layer(tiny)
                                         .Chunk("ABCD", Bytes(3, 3))
                                         .Build()});
  // The descriptions name two layers and one layer, and three blocks follow. InfoTexts finds both
  // texts, so main writes them as two-infos-0 and two-infos-1.
  files.push_back({"two-infos", MirelleFileBuilder()
                                    .Header()
                                    .Info(twoLayers)
                                    .Info(ImageXml(4, 3, {R"(name="third")"}))
                                    .Layer(tiny)
                                    .Layer(tiny)
                                    .Layer(tiny)
                                    .Build()});
  // In the 4 x 3 image the first rectangle spans x from -2 to 2 and y from 1 to 4, so just columns
  // 0 and 1 of rows 1 and 2 are inside. The second begins at 3,2 and shares a single pixel with
  // the image, its own top left one.
  files.push_back({"rectangles-outside",
                   MirelleFileBuilder()
                       .Header()
                       .Info(ImageXml(4, 3,
                                      {R"(x="-2" y="1" width="4" height="3")",
                                       R"(x="3" y="2" width="5" height="5")"}))
                       .Layer(tiny)
                       .Layer(testing::PatternPixels(5, 5, 1))
                       .Build()});
  // These numbers overflow 32-bit sums and products: 2147483647 + 2147483647 is 4294967294, and
  // 65536 x 65536 is 2^32, which wraps to 0. The last rectangle is one row high, yet at four bytes
  // per pixel that row needs more than 2^32 bytes.
  files.push_back(
      {"huge-rectangles",
       MirelleFileBuilder()
           .Header()
           .Info(ImageXml(
               4, 3,
               {R"(x="2147483647" y="-2147483648" width="2147483647" height="2147483647")",
                R"(x="-5" y="-5" width="65536" height="65536")",
                R"(width="2147483647" height="1")"}))
           .Layer(tiny)
           .Layer(tiny)
           .Layer(tiny)
           .Build()});
  // Chunk heads are read through a window of a few kilobytes: many empty
  // chunks carry the layers and a skipped chunk across its edges.
  {
    // At 8 bytes a head, the 1100 empty chunks take 8800 bytes, more than such a window holds. The
    // 5000-byte chunk then puts a long jump between the two layers.
    MirelleFileBuilder many;
    many.Header(1, 16, 4, 3).Info(twoLayers);
    for (int i = 0; i < 1100; ++i) many.ChunkClaiming("SELE", 0);
    many.Layer(tiny).Chunk("THMB", Bytes(5000, 4)).Layer(tiny);
    files.push_back({"many-small-chunks", many.Build()});
  }
  // The widest and tallest image: its canvas's bytes do not fit 64 bits.
  files.push_back({"widest-canvas",
                   MirelleFileBuilder()
                       .Header()
                       .Info(ImageXml(INT32_MAX, INT32_MAX,
                                      {R"(name="a" width="1" height="1")"}))
                       .Layer(testing::PatternPixels(1, 1, 0))
                       .Build()});
  // 0x78 0x9c is a valid zlib header, and the 1 after it opens a stored block whose length fields
  // are cut off. The second block ends inside the header itself.
  files.push_back(
      {"damaged-block", MirelleFileBuilder()
                            .Header()
                            .Info(ImageXml(4, 3, {"", ""}))
                            .Chunk("LAYR", Bytes{0x78, 0x9c, 1, 2, 3})
                            .Chunk("LAYR", Bytes{0x78})
                            .Build()});
  // The chunk claims 1000 bytes but has 10. InfoTexts stops at it and still returns the
  // description, which comes earlier in the file.
  files.push_back(
      {"length-past-end", MirelleFileBuilder()
                              .Header()
                              .Info(ImageXml(4, 3, {""}))
                              .ChunkClaiming("LAYR", 1000, Bytes(10, 0))
                              .Build()});
  // A declaration and a comment stand before the root element. The name mixes a character below
  // 0x100, one above 0xFFFF that takes two UTF-16 units, and a tab written as a decimal reference.
  files.push_back(
      {"declaration-utf8",
       MirelleFileBuilder()
           .Header()
           .Info("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n" +
                 ImageXml(2, 2, {R"(name="&#xFC;&#x1F600;&#9;")"}))
           .Build()});
  return files;
}

// Descriptions of no file, written as the parser's edge cases: the nesting
// limit on either side (64 levels read, 65 refused), an element with 257
// attributes after its name, texts that end inside a character after a
// byte-order mark, and character references without a declaration.
std::vector<std::pair<std::string, std::string>> HandDescriptions() {
  // Leaves both elements open: a case has to close them itself, and the text cut inside a layer's
  // name relies on their staying open.
  const std::string image = "<image width=\"8\" height=\"8\"><layers>";
  const std::string byteOrderMark = "\xEF\xBB\xBF";
  // Levels of <a> below "layers" (itself at level 2).
  auto nested = [](int levels) {
    // The opening tags all come before the closing ones, so each element lies inside the one
    // before: nested(2) gives <a><a></a></a>.
    std::string text;
    for (int i = 0; i < levels; ++i) text += "<a>";
    for (int i = 0; i < levels; ++i) text += "</a>";
    return text;
  };
  std::string attributes = image + "<layer name=\"x\"";
  // Numbering the names a0 to a256 keeps them distinct, as XML forbids an attribute to appear
  // twice in one element.
  for (int i = 0; i < 257; ++i) {
    attributes += " a" + std::to_string(i) + "=\"1\"";
  }
  attributes += "/></layers></image>";
  // With "image" at level 1 and "layers" at 2, nested(62) reaches level 64 and nested(63) level
  // 65. \xE0 opens a three-byte UTF-8 character and \xC3 a two-byte one, and both texts stop right
  // there. Among the references, 0 is not allowed in XML, 0xD800 is a surrogate and 0x110000 lies
  // just past the last Unicode code point.
  return {
      {"limit-depth-64",
       image + nested(62) + "<layer/><layer/></layers></image>"},
      {"limit-depth-65", image + nested(63) + "</layers></image>"},
      {"limit-attributes-257", attributes},
      {"cut-character-after-bom", byteOrderMark + image + "<layer name=\"\xE0"},
      {"cut-character-in-declaration",
       byteOrderMark + "<?xml version=\"1.0\" encoding=\"\xC3"},
      {"references-without-declaration",
       image + "<layer name=\"&#xFC;&#x2014;&#x1F600;&#0;&#xD800;&#x110000;\"/>"
               "<layer name=\"&#252;&#128512;\"/></layers></image>"},
  };
}

// Documents like those of the save tests: each mode and depth, small and
// thin images above the size limit, masks, skipped layers, refusals.
std::vector<std::pair<std::string, fuzz::SaveRecipe>> Recipes() {
  std::vector<std::pair<std::string, fuzz::SaveRecipe>> recipes;
  auto layer = [](int pattern, int blend, uint32_t opacity) {
    fuzz::LayerRecipe l;
    l.namePieceCount = 2;
    l.namePieces = {0, 14};
    l.pattern = pattern;
    l.blend = blend;
    l.opacity = opacity;
    // The seed depends on the arguments alone, so each run produces the same recipe: pattern 3
    // with blend 2 gives 3 * 977 + 2 = 2933.
    l.seed = uint32_t(pattern * 977 + blend);
    return l;
  };
  // The base document: most recipes below are copies of it with a few fields changed, so a change
  // here reaches them too.
  fuzz::SaveRecipe rgba;
  rgba.shape = 0;
  rgba.sizeA = 7;
  rgba.sizeB = 4;
  rgba.layerCount = 3;
  rgba.layers = {layer(1, 0, 255), layer(3, 2, 128), layer(2, 5, 3)};
  recipes.push_back({"rgba8-three-layers", rgba});

  // Indexed by mode number. The loop below starts at mode 4, so the first four entries only keep
  // the later names in their places.
  const char* modeNames[] = {"rgb",  "rgb", "rgb", "rgb",  "gray",
                             "cmyk", "lab", "hsl", "multi"};
  // Five modes at three depths give fifteen single-layer recipes; mode 5 at depth 2 is named
  // "cmyk-depth2". Transparency, pattern and width follow from the mode, so they vary without
  // further loops.
  for (int mode : {4, 5, 6, 7, 8}) {
    for (int depth : {0, 2, 3}) {
      fuzz::SaveRecipe r;
      r.shape = 3;
      r.sizeA = 20 + uint32_t(mode);
      r.sizeB = 9;
      r.mode = mode;
      r.depth = depth;
      r.transparency = mode % 2;
      r.layerCount = 1;
      r.layers = {layer(mode % 4, mode, 200)};
      recipes.push_back(
          {std::string(modeNames[mode]) + "-depth" + std::to_string(depth), r});
    }
  }
  // Zero is the value that switches these features on: the next recipe puts a mask on every layer
  // by setting present to 0. Changing a 0 to 1 here would not strengthen the case.
  fuzz::SaveRecipe masked = rgba;
  masked.layers[0].mask.present = 0;
  masked.layers[1].transparency.present = 0;
  masked.layers[1].transparency.boundsKind = 2;
  masked.layers[1].transparency.rows = 2;
  masked.layers[1].transparency.columns = 3;
  masked.layers[2].skip = 0;
  recipes.push_back({"masks-and-skip", masked});

  // Masks on every layer, but an entry only for the first.
  fuzz::SaveRecipe fewerEntries = rgba;
  for (fuzz::LayerRecipe& l : fewerEntries.layers) l.mask.present = 0;
  fewerEntries.layers[2].skipEntry = 0;
  fewerEntries.entryList = 2;
  recipes.push_back({"fewer-entries", fewerEntries});

  fuzz::SaveRecipe noEntries = rgba;
  noEntries.noEntries = 0;
  noEntries.documentTransparency.present = 0;
  recipes.push_back({"document-transparency", noEntries});

  // In shape 6 the width comes out as 1601 + sizeA and the height as 1 + sizeB, so 648 and 0 give
  // 2249 x 1. Shape 7 swaps the sides: 399 and 3 give 4 x 2000.
  fuzz::SaveRecipe wide = rgba;
  wide.shape = 6;
  wide.sizeA = 648;  // 2249 x 1
  wide.sizeB = 0;
  recipes.push_back({"wide-thin", wide});
  fuzz::SaveRecipe tall = rgba;
  tall.shape = 7;
  tall.sizeA = 399;  // 4 x 2000
  tall.sizeB = 3;
  // The count and the vector are shortened together so that they keep agreeing.
  tall.layerCount = 1;
  tall.layers.resize(1);
  recipes.push_back({"tall-thin", tall});
  // Images whose short side scales below one pixel and is stored as one:
  // the sides at both ends of the thin shapes, in 8-bit RGB (pixels not
  // compared, being downscaled) and in 16-bit grey.
  struct Thin {
    const char* name;
    int shape;
    uint32_t sizeA, sizeB;
  };
  const Thin thin[] = {
      {"thin-1601x1", 6, 0, 0},    {"thin-4000x1", 6, 2399, 0},
      {"thin-4000x2", 6, 2399, 1}, {"thin-3199x2", 6, 1598, 1},
      {"thin-1x4000", 7, 2399, 0}, {"thin-2x3000", 7, 1399, 1},
  };
  for (const Thin& t : thin) {
    fuzz::SaveRecipe r = rgba;
    r.shape = t.shape;
    r.sizeA = t.sizeA;
    r.sizeB = t.sizeB;
    recipes.push_back({t.name, r});
    // push_back stored a copy, so the same recipe can be altered and added again as the grey
    // variant.
    r.mode = 4;
    r.depth = 2;
    recipes.push_back({std::string(t.name) + "-gray16", r});
  }

  // Odd faults use mode 5 and even ones mode 0. The position moves along with the fault, from 1
  // for fault 0 to 22 for fault 7.
  for (int fault : {0, 1, 2, 3, 4, 5, 6, 7}) {
    fuzz::SaveRecipe r = rgba;
    r.mode = fault % 2 ? 5 : 0;
    r.fault = fault;
    r.faultAt = uint32_t(fault * 3 + 1);
    recipes.push_back({"fault" + std::to_string(fault), r});
  }
  return recipes;
}

// OpenRaster seeds: the example converted by the tool, a small archive
// with a nested stack and offsets, and the stack.xml texts of both plus one
// shaped as Krita writes them.
void WriteOraSeeds(const std::string& oraDir, const std::string& stackDir) {
  const std::string mirl = "/tmp/make_corpus-sample.mirl";
  const std::string ora = "/tmp/make_corpus-sample.ora";
  editor::WriteWholeFile(mirl, testing::SampleFileBytes());
  // Removes an archive left by an earlier run, so the bytes read back below come from this
  // conversion.
  std::remove(ora.c_str());
  std::ostringstream out, err;
  const tool::ParsedArguments parsed =
      tool::ParseArguments({"convert", mirl, ora}, out, err);
  // The command runs only if its arguments were accepted. Its messages go to string streams, so
  // they are seen only when the conversion fails.
  if (!parsed.proceed || tool::RunCommand(parsed.commandLine, out, err) != 0) {
    std::fprintf(stderr, "cannot convert the example: %s\n", err.str().c_str());
    std::exit(1);
  }
  const Bytes sample = editor::ReadWholeFile(ora);
  std::remove(mirl.c_str());
  std::remove(ora.c_str());
  Write(oraDir, "sample", sample);

  // The group is shifted by 1 and the layer inside it by -1: a reader that adds the offsets places
  // the layer at x 0, one that ignores the group at -1.
  const std::string nestedStack =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<image version=\"0.0.5\" w=\"4\" h=\"3\">\n <stack>\n"
      "  <stack name=\"group\" opacity=\"0.5\" x=\"1\">\n"
      "   <layer name=\"top\" src=\"data/b.png\" x=\"-1\" y=\"2\" "
      "composite-op=\"krita:subtract\" visibility=\"hidden\"/>\n"
      "  </stack>\n"
      "  <layer name=\"bottom\" src=\"data/a.png\" opacity=\"0.25\" "
      "composite-op=\"svg:plus\"/>\n </stack>\n</image>\n";
  // 48 bytes are enough for the 4 x 3 image; the 2 x 2 image uses the first 16 of them.
  const Bytes pixels(4 * 3 * 4, 0x80);
  Bytes a, b;
  std::string error;
  tool::EncodePng(4, 3, pixels.data(), tool::PixelOrder::Rgba, a, error);
  tool::EncodePng(2, 2, pixels.data(), tool::PixelOrder::Rgba, b, error);
  tool::ZipWriter zip;
  Bytes nested;
  // OpenRaster requires "mimetype" to be the first entry, so this Add has to stay in front. The
  // chain stops at the first step that fails, and Finish runs only after all four entries went in.
  if (!zip.Add("mimetype",
               Bytes{'i', 'm', 'a', 'g', 'e', '/', 'o', 'p', 'e', 'n', 'r', 'a',
                     's', 't', 'e', 'r'},
               true, error) ||
      !zip.Add("stack.xml", Bytes(nestedStack.begin(), nestedStack.end()),
               false, error) ||
      !zip.Add("data/a.png", a, true, error) ||
      !zip.Add("data/b.png", b, false, error) || !zip.Finish(nested, error)) {
    std::fprintf(stderr, "cannot build an archive: %s\n", error.c_str());
    std::exit(1);
  }
  Write(oraDir, "nested", nested);

  tool::ZipReader reader;
  Bytes sampleStack;
  // Opens the archive from the corpus directory, so this must come after the Write of "sample"
  // above. The size passed to Read is 1 << 20, or 1048576 bytes.
  if (!reader.Open(oraDir + "/sample", error) ||
      !reader.Read(*reader.Find("stack.xml"), 1 << 20, sampleStack, error)) {
    std::fprintf(stderr, "cannot read the example's archive: %s\n",
                 error.c_str());
    std::exit(1);
  }
  Write(stackDir, "sample", sampleStack);
  Write(stackDir, "nested", Bytes(nestedStack.begin(), nestedStack.end()));
  // Only the text is a seed here, so the images it names need not exist. The opacity 0.498039 is
  // 127 / 255 to six places.
  const std::string kritaShaped =
      "<image w=\"64\" xres=\"75\" version=\"0.0.1\" h=\"48\" "
      "yres=\"75\">\n <stack name=\"\" x=\"0\" isolation=\"isolate\" "
      "y=\"0\" opacity=\"1\" composite-op=\"svg:src-over\" "
      "visibility=\"visible\">\n  <stack name=\"Group\" "
      "isolation=\"auto\" opacity=\"0.498039\">\n   <layer "
      "src=\"data/layer2.png\" name=\"Notiz &#252;ber\" x=\"15\" "
      "y=\"36\" opacity=\"0.498039\" composite-op=\"svg:multiply\" "
      "visibility=\"hidden\"/>\n  </stack>\n  <layer "
      "src=\"data/layer0.png\" name=\"Sky &amp; Sea\" x=\"0\" y=\"0\" "
      "opacity=\"1\" composite-op=\"svg:src-over\" "
      "visibility=\"visible\"/>\n </stack>\n</image>\n";
  Write(stackDir, "krita-shaped",
        Bytes(kritaShaped.begin(), kritaShaped.end()));
}

}  // namespace

// Blocks that expand over several attempts, end or break where one fills,
// stop at a limit, meet a refusal, and land partly on a small canvas.
std::vector<std::pair<std::string, fuzz::ExpansionRecipe>> ExpansionSeeds() {
  auto recipe = [](int form, const Bytes& payload) {
    fuzz::ExpansionRecipe r;
    r.form = form;
    r.payload = payload;
    r.canvasWidth = 16;
    r.canvasHeight = 12;
    r.layerX = 8 + 2;
    r.layerY = 8 + 1;
    r.layerWidth = 10;
    r.layerHeight = 10;
    return r;
  };
  const Bytes pixels = testing::PatternPixels(10, 10, 3);
  const Bytes big = testing::PatternPixels(40, 30, 5);
  std::vector<std::pair<std::string, fuzz::ExpansionRecipe>> seeds;
  seeds.push_back({"finished", recipe(fuzz::FinishedBlock, pixels)});
  seeds.push_back({"finished-large", recipe(fuzz::FinishedBlock, big)});
  seeds.push_back({"flushed", recipe(fuzz::FlushedBlock, pixels)});
  seeds.push_back({"raw-stream", recipe(fuzz::RawBlock, testing::Zlib(big))});
  auto r = recipe(fuzz::FinishedBlock, big);
  r.limitKind = fuzz::Limit16;
  r.limit = 1000;
  seeds.push_back({"limit", r});
  r = recipe(fuzz::FinishedBlock, big);
  r.fault = 1;  // the third request refused
  r.faultAt = 2;
  seeds.push_back({"refused", r});
  r = recipe(fuzz::FinishedBlock, big);
  r.fault = 2;  // the second grant one byte short
  r.faultAt = 1;
  seeds.push_back({"short-grant", r});
  r = recipe(fuzz::FinishedBlock, big);
  r.flipAt = 200;
  r.flipMask = 0x40;
  seeds.push_back({"damaged", r});
  r = recipe(fuzz::FinishedBlock, big);
  r.cut = 3;
  seeds.push_back({"check-cut", r});
  r = recipe(fuzz::FinishedBlock, pixels);
  r.trailing = 100;
  r.flipMask = 0x78;
  seeds.push_back({"trailing", r});
  r = recipe(fuzz::FlushedBlock, big);
  r.trailing = 1;
  r.flipMask = 0x07;  // a last block of the invalid type
  seeds.push_back({"invalid-block-type", r});
  // Streams made bit by bit that a lenient inflater reads and zlib does
  // not, or neither does; as blocks of a layer of 1 x 4 or 259 x 1 pixels
  // on the canvas's corner, which the expansion then inflates into.
  for (const testing::CraftedStream& crafted : testing::CraftedStreams()) {
    auto c = recipe(fuzz::RawBlock, crafted.stream);
    c.layerX = 8;
    c.layerY = 8;
    c.layerWidth = 1;
    c.layerHeight = 4;
    c.canvasWidth = 3;
    c.canvasHeight = 5;
    seeds.push_back({"crafted-" + crafted.name, c});
  }
  return seeds;
}

uint32_t Little32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
         uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

void PutLittle(Bytes& out, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// `archive` with zip64 end records before its end record, whose counts say
// "see zip64", as an archive of more than 65,534 entries has them.
Bytes WithZip64End(Bytes archive) {
  const size_t end = archive.size() - 22;
  const uint16_t entries = uint16_t(archive[end + 10] | archive[end + 11] << 8);
  Bytes records;
  PutLittle(records, 0x06064b50, 4);
  PutLittle(records, 44, 8);
  PutLittle(records, 45, 2);
  PutLittle(records, 45, 2);
  PutLittle(records, 0, 8);
  PutLittle(records, entries, 8);
  PutLittle(records, entries, 8);
  PutLittle(records, Little32(archive, end + 12), 8);
  PutLittle(records, Little32(archive, end + 16), 8);
  PutLittle(records, 0x07064b50, 4);
  PutLittle(records, 0, 4);
  PutLittle(records, end, 8);
  PutLittle(records, 1, 4);
  for (const size_t field : {end + 8, end + 10}) {
    archive[field] = archive[field + 1] = 0xFF;
  }
  archive.insert(archive.begin() + long(end), records.begin(), records.end());
  return archive;
}

// Seeds of the hostile cases the tool's tests build: files of much declared
// work, archives whose local headers disagree with their central directory,
// zip64 end records.
void WriteHostileSeeds(const std::string& openDir, const std::string& oraDir) {
  Write(openDir, "work-200-layers-8192",
        testing::TinyLayersFile(8192, 8192, 200));
  Write(openDir, "work-300-layers-16", testing::TinyLayersFile(16, 16, 300));
  const Bytes sample = editor::ReadWholeFile(oraDir + "/sample");
  Write(oraDir, "zip64-end", WithZip64End(sample));
  // The first local header is the mimetype's, at 0.
  const struct {
    const char* name;
    size_t offset;
    uint8_t value;
  } changes[] = {{"local-name", 30 + 7, 1},  {"local-encrypted", 6, 1},
                 {"local-descriptor", 6, 8}, {"local-method", 8, 8},
                 {"local-crc", 14, 1},       {"local-size", 22, 1}};
  for (const auto& change : changes) {
    Bytes archive = sample;
    archive[change.offset] ^= change.value;
    Write(oraDir, change.name, archive);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  const std::string openDir = root + "/fuzz_open";
  const std::string descriptionDir = root + "/fuzz_description";
  const std::string saveDir = root + "/fuzz_save";
  for (const auto& [name, recipe] : ExpansionSeeds()) {
    Write(root + "/fuzz_expansion", name, fuzz::EncodeExpansion(recipe));
  }

  std::vector<std::pair<std::string, Bytes>> files = EdgeFiles();
  files.push_back({"sample", testing::SampleFileBytes()});
  // Files saved through the module from the save recipes without refusals.
  for (const auto& [name, recipe] : Recipes()) {
    Write(saveDir, name, fuzz::EncodeRecipe(recipe));
    if (recipe.fault < fuzz::NoFault) continue;
    editor::Editor editor(editor::LoadModule());
    editor::SaveOutcome outcome;
    Bytes bytes = editor::SaveImageBytes(
        editor, fuzz::BuildImage(recipe, editor), &outcome);
    if (outcome.result == 0 && bytes.size() <= 64 * 1024) {
      files.push_back({"saved-" + name, bytes});
    }
  }
  int texts = 0;
  for (const auto& [name, bytes] : files) {
    Write(openDir, name, bytes);
    Write(root + "/fuzz_diagnosis", name, bytes);  // the same files
    int inFile = 0;  // names stay put when files are added
    for (const Bytes& text : InfoTexts(bytes)) {
      Write(descriptionDir, name + "-" + std::to_string(inFile++), text);
      ++texts;
    }
  }
  for (const auto& [name, text] : HandDescriptions()) {
    Write(descriptionDir, name + "-0", Bytes(text.begin(), text.end()));
    ++texts;
  }
  WriteOraSeeds(root + "/fuzz_ora", root + "/fuzz_orastack");
  WriteHostileSeeds(openDir, root + "/fuzz_ora");
  std::printf("corpus: %zu files, %d descriptions, %zu save recipes in %s\n",
              files.size(), texts, Recipes().size(), root.c_str());
  return 0;
}
