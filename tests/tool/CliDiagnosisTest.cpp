// The tool's own diagnosis of a file: for each way the module's reader
// stops, one damaged file, the reason the tool gives beside the module's
// verdict; for each way a pixel block cannot be expanded, the layer named
// by info and by every subcommand that reads pixels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/sequences/Diagnosis.h"

using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::ImageXml;
using mirelle::testing::MirelleFileBuilder;
using mirelle::testing::RunTool;
using mirelle::testing::SolidPixels;
using mirelle::testing::ToolOutcome;
using mirelle::testing::Zlib;

namespace {

// A header and a description of a 4 x 2 canvas with one layer.
MirelleFileBuilder Described(const std::string& layer = "name=\"Bottom\"") {
  // Returned as a builder and not as bytes, so that a test can append its own damaged chunk. The
  // file as it stands promises one layer but has no LAYR chunk for it yet.
  MirelleFileBuilder file;
  file.Header().Info(ImageXml(4, 2, {layer}));
  return file;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One damaged file with the two things said about it: the name of the module's result, which must
// not change, and the tool's own explanation. The two are checked apart, as one verdict covers
// many causes.
struct StopCase {
  const char* what;
  Bytes file;
  const char* resultName;  // the module's verdict
  std::string diagnosis;   // the whole text, or its start when it ends in ...
};

// Builds the files in the order a reader would meet the damage: first bytes, header, chunk tag and
// length, description, then the chunks after it. The byte offsets in the texts rest on the header
// taking 24 bytes, so the chunk after it starts at byte 24.
std::vector<StopCase> StopCases() {
  const Bytes pixels = SolidPixels(4, 2, 255, 1, 2, 3);
  const Bytes block = Zlib(pixels);
  std::vector<StopCase> cases;
  cases.push_back(
      {"empty file", {}, "BadFile", "not a Mirelle file: the file is empty"});
  cases.push_back(
      {"a text", Text("hello\n"), "BadFile",
       "not a Mirelle file: it starts with \"hell\", not \"KNVS\""});
  cases.push_back({"two bytes", Text("KN"), "BadFile",
                   "not a Mirelle file: it holds only \"KN\", not \"KNVS\""});
  cases.push_back({"a PNG image", Text("\x89PNG\r\n\x1a\n"), "BadFile",
                   "not a Mirelle file: it starts with \"\\x89PNG\", not "
                   "\"KNVS\" (it looks like a PNG image)"});
  // Four bytes of tag, four of length and two more make 10. The next case has 4 + 4 + 4 = 12 and
  // gets another verdict from the module, ReadFailed in place of BadFile, so both lengths are
  // needed.
  cases.push_back(
      {"ten bytes of a header",
       MirelleFileBuilder().Tag("KNVS").Int32(16).Raw(Bytes{0, 0}).Build(),
       "BadFile",
       "cut short: the file has only 10 bytes, too few for the KNVS header "
       "chunk (24 bytes)"});
  cases.push_back(
      {"twelve bytes of a header",
       MirelleFileBuilder().Tag("KNVS").Int32(16).Int32(1).Build(),
       "ReadFailed",
       "cut short: the KNVS chunk at byte 0 takes 24 bytes, the file ends 12 "
       "bytes into it"});
  cases.push_back({"a newer version", MirelleFileBuilder().Header(2).Build(),
                   "ErrorTextSet",
                   "made by a newer version of the format: the header says "
                   "version 2, this reader takes versions up to 1"});
  cases.push_back(
      {"a tag cut", MirelleFileBuilder().Header().Raw(Text("IN")).Build(),
       "ReadFailed",
       "cut short: the file ends 2 bytes into a chunk at byte 24, before its "
       "tag is complete"});
  // The tag takes 4 bytes and 2 of the 4 length bytes follow, which gives the 6 in the message.
  cases.push_back(
      {"a length cut",
       MirelleFileBuilder().Header().Tag("INFO").Raw(Bytes{0, 0}).Build(),
       "ReadFailed",
       "cut short: the INFO chunk at byte 24 ends after 6 bytes, before its "
       "length is complete"});
  cases.push_back({"a description cut",
                   MirelleFileBuilder()
                       .Header()
                       .ChunkClaiming("INFO", 100, Text("<image"))
                       .Build(),
                   "ReadFailed",
                   "cut short: the INFO chunk at byte 24 declares 100 bytes, "
                   "the file ends 6 bytes into it"});
  cases.push_back(
      {"a negative description length",
       MirelleFileBuilder().Header().ChunkClaiming("INFO", -2).Build(),
       "ErrorTextSet",
       "the INFO chunk at byte 24 declares a negative length (-2)"});
  cases.push_back({"an empty description",
                   MirelleFileBuilder().Header().Info("").Build(),
                   "ErrorTextSet", "the description (INFO chunk) is empty"});
  cases.push_back(
      {"white space", MirelleFileBuilder().Header().Info(" \n").Build(),
       "ErrorTextSet", "the description (INFO chunk) holds only white space"});
  // The words after the colon are left open by the dots, so the test does not depend on how the
  // parser phrases its error.
  cases.push_back({"no well-formed XML",
                   MirelleFileBuilder()
                       .Header()
                       .Info("<image width=\"4\" height=\"2\">\n<layers>")
                       .Build(),
                   "ErrorTextSet",
                   "the description is not well-formed XML: ..."});
  cases.push_back({"a comment only",
                   MirelleFileBuilder().Header().Info("<!-- x -->").Build(),
                   "ErrorTextSet",
                   "the description holds no element, so no <image> element"});
  // Element names in XML are case-sensitive, so "Image" is another element than "image" and the
  // width in it does not count.
  cases.push_back(
      {"another root",
       MirelleFileBuilder().Header().Info("<Image width=\"4\"/>").Build(),
       "ErrorTextSet",
       "the description's first element is \"<Image>\", not "
       "\"<image>\""});
  cases.push_back(
      {"a width that is no number",
       MirelleFileBuilder()
           .Header()
           .Info("<image width=\"abc\" height=\"2\"/>")
           .Build(),
       "ErrorTextSet",
       "the description gives the canvas no size above 0: width \"abc\" is "
       "not a number"});
  cases.push_back(
      {"no height and a negative width",
       MirelleFileBuilder().Header().Info("<image width=\"-5\"/>").Build(),
       "ErrorTextSet",
       "the description gives the canvas no size above 0: width "
       "-5 and no height"});
  {
    MirelleFileBuilder file = Described();
    // Taken before the chunk is added, so this is the offset at which the chunk will start.
    // Working it out here spares the test from knowing how long the description is.
    const size_t at = file.Size();
    // Claims ten bytes more than the file has. The block itself is a whole zlib stream, so the
    // length is the single thing wrong with it.
    file.ChunkClaiming("LAYR", int32_t(block.size()) + 10, block);
    cases.push_back({"a block cut", file.Build(), "ReadFailed",
                     "cut short: the LAYR chunk at byte " + std::to_string(at) +
                         " declares " + std::to_string(block.size() + 10) +
                         " bytes, the file ends " +
                         std::to_string(block.size()) + " bytes into it"});
  }
  {
    MirelleFileBuilder file = Described();
    const size_t at = file.Size();
    // 0x7FFFFFF0 is 2147483632, just 15 below the largest signed 32-bit value. The length alone is
    // valid, but added to any offset after the header it passes that value. WriteFailed is the
    // module's own verdict and is expected as it is.
    file.ChunkClaiming("SELE", 0x7FFFFFF0);
    cases.push_back({"a chunk beyond the farthest offset", file.Build(),
                     "WriteFailed",
                     "the SELE chunk at byte " + std::to_string(at) +
                         " declares 2147483632 bytes, which reach past the "
                         "farthest byte a reader can seek to (2147483647)"});
  }
  return cases;
}

// Compares whole texts unless the expected one ends in three dots; then it is a beginning, and the
// text shown must go on after it. A message that stopped right at "XML: " would not match, as the
// missing reason is a failure too.
bool Matches(const std::string& shown, const std::string& expected) {
  const std::string dots = "...";
  // An expected text of just the three dots counts as plain text, so a case cannot come to accept
  // everything by mistake.
  if (expected.size() > dots.size() &&
      expected.compare(expected.size() - dots.size(), dots.size(), dots) == 0) {
    const std::string start = expected.substr(0, expected.size() - dots.size());
    return shown.size() > start.size() &&
           shown.compare(0, start.size(), start) == 0;
  }
  return shown == expected;
}

class CliDiagnosisTest : public mirelle::testing::FolderTest {
 protected:
  CliDiagnosisTest() : FolderTest("mirelle-diagnosis") {}

  // Every subcommand that reads the pixels of `path`.
  std::vector<std::vector<std::string>> Readers(const std::string& path) {
    // The outputs are overwritten with --force, because the tests run this list again and again in
    // one folder; "open" is given no output. The name of the subcommand comes first, and the tests
    // use it to label failures.
    return {
        {"flatten", path, Path("flat.png"), "--force"},
        {"thumbnail", path, Path("thumb.png"), "--force"},
        {"export", path, Path("layers"), "--force"},
        {"convert", path, Path("layers.ora"), "--force"},
        {"open", path},
    };
  }
};

TEST_F(CliDiagnosisTest, EachWayTheReaderStopsIsSaidInPlainWords) {
  for (const StopCase& c : StopCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("damaged.mirl");
    mirelle::testing::WriteBytes(path, c.file);
    // A refused file still gets a full JSON report on standard output; the exit status alone tells
    // of the refusal.
    const ToolOutcome json = RunTool({"info", "--json", path});
    EXPECT_EQ(json.status, ExitRefused);
    const nlohmann::json report = nlohmann::json::parse(json.out);
    // The module's verdict stays as it is.
    EXPECT_EQ(report["resultName"], c.resultName);
    // Stops here if the diagnosis is null, since get<std::string>() below would throw on a value
    // that is no string.
    ASSERT_TRUE(report["diagnosis"].is_string()) << json.out;
    EXPECT_TRUE(Matches(report["diagnosis"].get<std::string>(), c.diagnosis))
        << report["diagnosis"];
    // The text report and the message show it as well, before the verdict.
    const ToolOutcome text = RunTool({"info", path});
    // The text from the JSON report is what the other outputs are searched for, so the wording has
    // to be the same in the report, the error message and the messages of other subcommands.
    const std::string shown = report["diagnosis"].get<std::string>();
    EXPECT_NE(text.out.find("  diagnosis " + shown + "\n"), std::string::npos)
        << text.out;
    EXPECT_NE(text.err.find(": " + shown + "; the module: "), std::string::npos)
        << text.err;
    // So does every subcommand that opens the file.
    const ToolOutcome flat = RunTool({"flatten", path, Path("flat.png")});
    EXPECT_EQ(flat.status, ExitRefused);
    EXPECT_NE(flat.err.find(": " + shown + "; the module: "), std::string::npos)
        << flat.err;
  }
}

TEST_F(CliDiagnosisTest, ASoundFileHasNoDiagnosis) {
  const ToolOutcome json =
      RunTool({"info", "--json", MIRELLE_SOURCE_DIR "/examples/sample.mirl"});
  EXPECT_EQ(json.status, ExitSuccess);
  const nlohmann::json report = nlohmann::json::parse(json.out);
  // The report is const, and a const lookup needs the key to be there. A sound file must therefore
  // carry "diagnosis", and each of its layers "damage", with the value null and not leave them
  // out.
  EXPECT_TRUE(report["diagnosis"].is_null());
  for (const auto& layer : report["layers"]) {
    EXPECT_TRUE(layer["damage"].is_null());
  }
}

// A pixel block and what is said of it. The file around the block is sound, so these cases differ
// from StopCase: the module opens the file, and the tool alone notices the damage.
struct DamageCase {
  const char* what;
  Bytes block;
  std::string damage;  // as Matches takes it
  // The layer arrives wholly transparent: the subcommands that read pixels
  // check such layers' blocks (info checks every block).
  bool transparent = true;
};

std::vector<DamageCase> DamageCases() {
  const Bytes pixels = SolidPixels(4, 2, 255, 1, 2, 3);
  const Bytes block = Zlib(pixels);
  Bytes badCheck = block;
  // A zlib stream ends in a 4-byte check value, and this flips the bits of its last byte. The
  // pixels still expand in full, which is why the message speaks of 32 of the 32 bytes.
  badCheck.back() ^= 0xFF;
  // Removes the 4 bytes of the check value and 2 bytes of compressed data before it. How many
  // bytes come out until then depends on the compressor, so the expected text stops before that
  // number.
  Bytes cut(block.begin(), block.begin() + long(block.size()) - 6);
  // The layer needs 4 * 2 * 4 = 32 bytes. Twenty rows give 320, which is too many; one row gives
  // 16, so row 0 is drawn and row 1 stays transparent. That last layer is not wholly transparent,
  // so it is marked false: info names the damage, the other subcommands do not.
  return {
      {"no zlib stream", Text("not a zlib stream"),
       "its pixel block is not a zlib stream (incorrect header check): it "
       "comes out transparent"},
      {"a wrong check value", badCheck,
       "its pixel block is damaged (incorrect data check) after 32 of the 32 "
       "bytes its 4 x 2 pixels take: it comes out transparent"},
      {"a stream cut", cut,
       "its pixel block ends before its zlib stream does, after ..."},
      {"more pixels than the layer has", Zlib(SolidPixels(4, 20, 255, 0, 0, 0)),
       "its pixel block expands to more than the 32 bytes its 4 x 2 pixels "
       "take, which the reader refuses: it comes out transparent"},
      {"fewer pixels than the layer has", Zlib(SolidPixels(4, 1, 255, 0, 0, 0)),
       "its pixel block holds 16 bytes, its 4 x 2 pixels take 32: rows from "
       "1 on come out transparent",
       false},
  };
}

TEST_F(CliDiagnosisTest, ALayerWhoseBlockCannotBeExpandedIsNamed) {
  for (const DamageCase& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("layer.mirl");
    mirelle::testing::WriteBytes(
        path, Described("name=\"Bad one\"").Chunk("LAYR", c.block).Build());
    // The module opens the file: the layer arrives empty, without a word.
    const ToolOutcome json = RunTool({"info", "--json", path});
    EXPECT_EQ(json.status, ExitSuccess) << json.err;
    const nlohmann::json report = nlohmann::json::parse(json.out);
    EXPECT_TRUE(report["diagnosis"].is_null());
    // Must hold before layer 0 is looked up in the next line.
    ASSERT_EQ(report["layers"].size(), 1u);
    const nlohmann::json& damage = report["layers"][0]["damage"];
    ASSERT_TRUE(damage.is_string()) << json.out;
    EXPECT_TRUE(Matches(damage.get<std::string>(), c.damage)) << damage;
    // One sentence serves both places: info prints it after "damaged", the other subcommands after
    // the word "warning" and the path.
    const std::string line =
        "layer 0 \"Bad one\": " + damage.get<std::string>();
    EXPECT_NE(RunTool({"info", path}).out.find("  damaged   " + line),
              std::string::npos);
    // Every subcommand that reads pixels warns of it.
    for (const auto& args : Readers(path)) {
      SCOPED_TRACE(args[0]);
      const ToolOutcome run = RunTool(args);
      EXPECT_EQ(run.status, ExitSuccess) << run.err;
      // Compared with the flag in both directions. The warning must be there for a layer that
      // comes out wholly transparent, and must be absent for the one with a good first row. The
      // exit status is success in both cases.
      EXPECT_EQ(run.err.find("mirelle: warning: " + path + ": " + line +
                             "\n") != std::string::npos,
                c.transparent)
          << run.err;
    }
  }
}

TEST_F(CliDiagnosisTest, ManyDamagedLayersAreCountedAndQuietSilencesThem) {
  // Eight layers whose blocks are no zlib streams: five warnings, then how
  // many more; none with --quiet.
  const int layers = 8;
  std::vector<std::string> attributes(size_t(layers), "name=\"Bad\"");
  MirelleFileBuilder file;
  file.Header().Info(ImageXml(4, 2, attributes));
  // One block for each layer described above; the numbers must agree so that eight damaged layers
  // are counted.
  for (int i = 0; i < layers; ++i) file.Chunk("LAYR", Text("not a stream"));
  const std::string path = Path("many.mirl");
  mirelle::testing::WriteBytes(path, file.Build());
  for (const auto& args : Readers(path)) {
    SCOPED_TRACE(args[0]);
    const ToolOutcome run = RunTool(args);
    EXPECT_EQ(run.status, ExitSuccess) << run.err;
    size_t shown = 0;
    // Counts the warnings by a phrase they share, and starts one character further on after each
    // find so that the same place is not found twice.
    for (size_t at = run.err.find("its pixel block"); at != std::string::npos;
         at = run.err.find("its pixel block", at + 1)) {
      ++shown;
    }
    EXPECT_EQ(shown, size_t(Warnings::ShownPerKind)) << run.err;
    // Five of the eight are shown, so 8 - 5 = 3 are left out. A change of Warnings::ShownPerKind
    // changes this number as well, while the check above follows by itself.
    EXPECT_NE(run.err.find("mirelle: warning: 3 more warnings of this kind "
                           "(layers whose pixel blocks are damaged) left out"),
              std::string::npos)
        << run.err;
    // Copied because the list in the loop is const. The option goes at the end and works there for
    // all five subcommands.
    std::vector<std::string> quiet = args;
    quiet.push_back("--quiet");
    const ToolOutcome silent = RunTool(quiet);
    EXPECT_EQ(silent.status, ExitSuccess);
    EXPECT_EQ(silent.err.find("warning"), std::string::npos) << silent.err;
  }
}

TEST_F(CliDiagnosisTest, TheWalkAloneInflatesNothing) {
  const Bytes file = Described().Chunk("LAYR", Text("garbage")).Build();
  // The second argument decides whether blocks are expanded. Without it the garbage block goes
  // unnoticed, since the chunk around it is well formed; with it the same bytes report damage.
  // Both calls work on bytes in memory, without a file.
  EXPECT_FALSE(DiagnoseBytes(file, false).AnyDamage());
  EXPECT_TRUE(DiagnoseBytes(file, true).AnyDamage());
}

}  // namespace
