// The tool in pipelines: "-" and other streams as inputs, standard output
// as the output, many files a call, the JSON contract, quiet and verbose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/images/Png.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::ReadText;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;
using nlohmann::json;
using Bytes = std::vector<uint8_t>;

namespace {

using mirelle::testing::SamplePath;

// Expects one JSON document on each line. The parser throws on an empty line or stray text, so a
// report mixed with other output fails the calling test; a final newline adds no extra entry.
std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> reports;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    reports.push_back(json::parse(line));
  }
  return reports;
}

// The tests feed sample_ to the tool as standard input and compare with a run on the file itself;
// cut.mirl is the damaged counterpart.
class CliPipelinesTest : public mirelle::testing::FolderTest {
 protected:
  CliPipelinesTest() : FolderTest("mirelle-pipes") {}
  void SetUp() override {
    sample_ = ReadText(SamplePath);
    // 600 of the sample's 2748 bytes: enough for info to still describe a layer, too few for its
    // 2161 bytes of compressed data.
    mirelle::testing::WriteText(folder_ / "cut.mirl", sample_.substr(0, 600));
  }

  std::string sample_;
};

// Later steps use files that earlier ones wrote: flat.png feeds pack and a.ora feeds convert, so
// the order matters.
TEST_F(CliPipelinesTest, StandardInputServesEveryCommand) {
  const ToolOutcome info = RunTool({"info", "-"}, sample_);
  EXPECT_EQ(info.status, ExitSuccess) << info.err;
  EXPECT_EQ(info.out.rfind("- (2748 bytes)\n", 0), 0u) << info.out;
  // The first line names the input and so differs; everything from the first line break on must be
  // the same as for the file.
  EXPECT_EQ(info.out.substr(info.out.find('\n')),
            RunTool({"info", SamplePath})
                .out.substr(RunTool({"info", SamplePath}).out.find('\n')));
  EXPECT_EQ(JsonLines(RunTool({"info", "--json", "-"}, sample_).out)[0]["file"],
            "-");
  const ToolOutcome open = RunTool({"open", "--json", "-"}, sample_);
  EXPECT_EQ(open.status, ExitSuccess) << open.err;
  EXPECT_EQ(JsonLines(open.out)[0]["layers"].size(), 3u);
  EXPECT_EQ(RunTool({"flatten", "-", Path("flat.png")}, sample_).status,
            ExitSuccess);
  // One run reads the stream and writes a file, the other reads the file and writes the stream, so
  // equal bytes check both ends at once.
  EXPECT_EQ(ReadText(Path("flat.png")),
            (RunTool({"flatten", SamplePath, "-"}).out));
  EXPECT_EQ(RunTool({"export", "-", Path("layers")}, sample_).status,
            ExitSuccess);
  // A default-constructed iterator marks the end, so the distance is the number of entries, one
  // for each of the sample's three layers.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "layers"),
                          fs::directory_iterator()),
            3);
  const ToolOutcome pack =
      RunTool({"pack", Path("packed.mirl"), "-"}, ReadText(Path("flat.png")));
  EXPECT_EQ(pack.status, ExitSuccess) << pack.err;
  // The sample's own width, which has survived both flatten and pack.
  EXPECT_EQ(
      JsonLines(
          RunTool({"info", "--json", Path("packed.mirl")}).out)[0]["width"],
      64);
  const ToolOutcome thumbnail =
      RunTool({"thumbnail", "-", Path("thumb.png")}, sample_);
  EXPECT_EQ(thumbnail.status, ExitSuccess) << thumbnail.err;
  EXPECT_EQ(ReadText(Path("thumb.png")),
            RunTool({"thumbnail", SamplePath, "-"}).out);
  // convert takes the direction from the other side, or from the bytes.
  const ToolOutcome toOra = RunTool({"convert", "-", Path("a.ora")}, sample_);
  EXPECT_EQ(toOra.status, ExitSuccess) << toOra.err;
  // Neither side has an extension here, so only the input's first bytes can tell which way to
  // convert.
  const ToolOutcome toMirl =
      RunTool({"convert", "-", "-"}, ReadText(Path("a.ora")));
  EXPECT_EQ(toMirl.status, ExitSuccess) << toMirl.err;
  // A file of the tool's own format came out, not an archive, which would begin with PK.
  EXPECT_EQ(toMirl.out.substr(0, 4), "KNVS");
  // A damaged stream is the file's fault, as a damaged file is.
  EXPECT_EQ(RunTool({"info", "-"}, sample_.substr(0, 600)).status, ExitRefused);
  // An empty stream is a damaged file too, not a success with nothing to report.
  EXPECT_EQ(RunTool({"info", "-"}, "").status, ExitRefused);
}

#ifndef _WIN32
TEST_F(CliPipelinesTest, PipesAreReadToTheirEnd) {
  const std::string pipe = Path("pipe");
  // A pipe tells no size in advance and cannot be rewound, so the tool must read it once, to its
  // end.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"info", pipe},
           {"open", pipe},
           {"flatten", pipe, Path("flat.png"), "--force"},
           {"thumbnail", pipe, Path("thumb.png"), "--force"},
           {"export", pipe, Path("layers"), "--force"},
           {"convert", pipe, Path("a.ora"), "--force"}}) {
    SCOPED_TRACE(args[0]);
    // Opening a pipe blocks until the other end is opened as well, so writing from the test's own
    // thread would deadlock. The temporary stream closes at the end of the statement, which gives
    // the reader its end of file; a tool that opened the pipe a second time would wait forever.
    std::thread writer(
        [&] { std::ofstream(pipe, std::ios::binary) << sample_; });
    const ToolOutcome run = RunTool(args);
    // A thread must be joined before it is destroyed, or the program is terminated.
    writer.join();
    EXPECT_EQ(run.status, ExitSuccess) << run.err;
    if (args[0] == "info") {
      // The size can only be the count of bytes read, as the pipe itself has none to give.
      EXPECT_EQ(run.out.rfind(pipe + " (2748 bytes)\n", 0), 0u) << run.out;
    }
  }
}
#endif

TEST_F(CliPipelinesTest, ManyFilesAreReportedInTurnWithTheWorstStatus) {
  // The failures stand between two good files: the run must go on after them, and the last success
  // must not hide their status.
  const std::vector<std::string> files = {SamplePath, Path("cut.mirl"),
                                          Path("missing.mirl"), SamplePath};
  for (const char* command : {"info", "open"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, "--json"};
    args.insert(args.end(), files.begin(), files.end());
    // This variable hides the json alias, which is why the type is spelled out in full below.
    const ToolOutcome json = RunTool(args);
    EXPECT_EQ(json.status, ExitRefused);
    // One report per name, in order; the missing one says why it cannot
    // be read, and its message goes to standard error too.
    const std::vector<nlohmann::json> reports = JsonLines(json.out);
    // ASSERT, because the checks that follow index up to the fourth report.
    ASSERT_EQ(reports.size(), 4u) << json.out;
    EXPECT_EQ(reports[0]["file"], SamplePath);
    EXPECT_TRUE(reports[0]["opened"].get<bool>());
    EXPECT_EQ(reports[1]["file"], Path("cut.mirl"));
    EXPECT_EQ(reports[1]["resultName"], "ReadFailed");
    EXPECT_EQ(reports[2]["file"], Path("missing.mirl"));
    EXPECT_FALSE(reports[2]["opened"].get<bool>());
    // Null and not 0, which would claim an empty file.
    EXPECT_TRUE(reports[2]["fileBytes"].is_null());
    EXPECT_NE(reports[2]["diagnosis"].get<std::string>().find(
                  "No such file or directory"),
              std::string::npos);
    EXPECT_TRUE(reports[3]["opened"].get<bool>());
    EXPECT_NE(json.err.find("cannot read " + Path("missing.mirl") +
                            ": No such file or directory"),
              std::string::npos)
        << json.err;
    // All good: 0. The text has one block per file.
    const ToolOutcome good = RunTool({command, SamplePath, SamplePath});
    EXPECT_EQ(good.status, ExitSuccess);
    // The same file twice gives two equal blocks, so an odd number of lines would mean a heading
    // or separator of its own.
    EXPECT_EQ(std::count(good.out.begin(), good.out.end(), '\n') % 2, 0);
    EXPECT_EQ(good.out.find(SamplePath + " (2748 bytes)"), 0u);
    // The last match is not the first one, so the name heads a second block too.
    EXPECT_NE(good.out.rfind(SamplePath + " (2748 bytes)"), 0u);
  }
}

TEST_F(CliPipelinesTest, StandardOutputGetsOnlyCompleteOutputs) {
  const ToolOutcome flat = RunTool({"flatten", SamplePath, "-"});
  EXPECT_EQ(flat.status, ExitSuccess);
  RgbaImage image;
  std::string error;
  // Any text sent ahead of the image would spoil the signature and make decoding fail.
  ASSERT_TRUE(DecodePng(Bytes(flat.out.begin(), flat.out.end()), image, error));
  EXPECT_EQ(image.width, 64);
  // The summary goes to standard error, because standard output belongs to the image.
  EXPECT_EQ(flat.err,
            "wrote standard output (64 x 48, 2 of 3 layers visible)\n");
  // Binary mode keeps Windows from changing line feeds within the image. The temporary stream is
  // closed at the end of the statement, so the file is complete before pack reads it.
  std::ofstream(folder_ / "flat.png", std::ios::binary) << flat.out;
  const ToolOutcome pack = RunTool({"pack", "-", Path("flat.png")});
  EXPECT_EQ(pack.status, ExitSuccess) << pack.err;
  std::ofstream(folder_ / "packed.mirl", std::ios::binary) << pack.out;
  EXPECT_EQ(RunTool({"info", Path("packed.mirl")}).status, ExitSuccess);
  const ToolOutcome preview =
      RunTool({"thumbnail", SamplePath, "-", "--size", "16"});
  EXPECT_EQ(preview.status, ExitSuccess) << preview.err;
  ASSERT_TRUE(
      DecodePng(Bytes(preview.out.begin(), preview.out.end()), image, error));
  EXPECT_EQ(image.width, 16);
  // The longer side becomes 16 and the other follows in proportion: 48 x 16 / 64 = 12.
  EXPECT_EQ(preview.err, "wrote standard output (16 x 12 of 64 x 48)\n");
  // "-" must not have been taken for the name of a file in the current folder.
  EXPECT_FALSE(std::filesystem::exists("-"));
  // A failure sends nothing; a terminal gets no image unless --force.
  EXPECT_EQ(RunTool({"flatten", Path("cut.mirl"), "-"}).out, "");
  EXPECT_EQ(RunTool({"pack", "-", Path("cut.mirl")}).out, "");
  const ToolOutcome thumbnail = RunTool({"thumbnail", SamplePath, "-"});
  EXPECT_EQ(thumbnail.status, ExitSuccess);
  // Skips the first byte of a PNG signature, 0x89, which is not a letter.
  EXPECT_EQ(thumbnail.out.substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists(fs::path("-")));
  // An .ora file is a ZIP archive, and those begin with PK.
  EXPECT_EQ(RunTool({"convert", SamplePath, "-"}).out.substr(0, 2), "PK");
  EXPECT_EQ(RunTool({"thumbnail", Path("cut.mirl"), "-"}).out, "");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"flatten", SamplePath, "-"},
                                             {"pack", "-", Path("flat.png")},
                                             {"thumbnail", SamplePath, "-"},
                                             {"convert", SamplePath, "-"}}) {
    // The last argument makes the tool see standard output as a terminal; the empty string is its
    // standard input.
    const ToolOutcome refused = RunTool(args, "", true);
    EXPECT_EQ(refused.status, ExitCannotWrite);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("standard output is a terminal"),
              std::string::npos);
    std::vector<std::string> forced = args;
    forced.push_back("--force");
    EXPECT_FALSE(RunTool(forced, "", true).out.empty());
  }
}

TEST_F(CliPipelinesTest, QuietSaysOnlyErrorsAndVerboseEveryStep) {
  // The option stands before the subcommand here and after it in the next run, and both places
  // must work.
  const ToolOutcome quiet =
      RunTool({"-q", "flatten", SamplePath, Path("q.png")});
  EXPECT_EQ(quiet.status, ExitSuccess);
  EXPECT_EQ(quiet.out + quiet.err, "");
  const ToolOutcome failing = RunTool({"info", "-q", Path("cut.mirl")});
  EXPECT_EQ(failing.status, ExitRefused);
  EXPECT_NE(failing.err.find("ReadFailed"), std::string::npos);
  // The image written by the quiet run serves as both layers, which gives the two steps expected
  // below.
  const ToolOutcome verbose =
      RunTool({"pack", "-v", Path("v.mirl"), Path("q.png"), Path("q.png")});
  EXPECT_EQ(verbose.status, ExitSuccess) << verbose.err;
  // The duration differs from run to run, so only the text before it is looked for.
  for (const char* line :
       {"mirelle: saving: 1 of 2 layers\n", "mirelle: saving: 2 of 2 layers\n",
        "mirelle: saving took ", "wrote "}) {
    EXPECT_NE(verbose.err.find(line), std::string::npos) << verbose.err;
  }
  // Progress must stay off standard output, where it would mix with an image sent to "-".
  EXPECT_EQ(verbose.out, "");
  const ToolOutcome opened = RunTool({"open", "-v", SamplePath});
  EXPECT_NE(opened.err.find("mirelle: opening: 3 of 3 layers done\n"),
            std::string::npos)
      << opened.err;
}

TEST_F(CliPipelinesTest, JsonSaysNullWhereNoValueExistsAndKeepsRawNames) {
  const json cut =
      JsonLines(RunTool({"info", "--json", Path("cut.mirl")}).out)[0];
  EXPECT_EQ(cut["schemaVersion"], 1);
  // Scripts may rely on the number as well as the name, so both are pinned.
  EXPECT_EQ(cut["result"], -19);
  EXPECT_EQ(cut["resultName"], "ReadFailed");
  EXPECT_EQ(cut["failedSelectorName"], "ReadStart");
  EXPECT_TRUE(cut["message"].is_null());
  // This size is what the file declares, and it is reported although the data is cut off; the
  // second layer has no size to report, hence null.
  EXPECT_EQ(cut["layers"][0]["compressedBytes"], 2161);
  EXPECT_TRUE(cut["layers"][1]["compressedBytes"].is_null());
  const json good = JsonLines(RunTool({"info", "--json", SamplePath}).out)[0];
  EXPECT_TRUE(good["failedSelector"].is_null());
  // Null as long as the name is valid UTF-8 and "file" already holds it exactly.
  EXPECT_TRUE(good["fileRaw"].is_null());
#ifndef _WIN32
  // A file name that is not UTF-8 comes back exactly from its hexadecimal.
  const std::string odd = Path("caf\xE9.mirl");
  // E9 opens a three-byte sequence in UTF-8, but a dot follows it, so the name is not valid UTF-8.
  fs::copy_file(SamplePath, odd);
  const json raw = JsonLines(RunTool({"info", "--json", odd}).out)[0];
  std::string bytes;
  const std::string hex = raw["fileRaw"];
  // Two digits make one byte, so "63" becomes c and "e9" the byte E9; the bound keeps a lone last
  // digit from being read as a pair.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  EXPECT_EQ(bytes, odd);
  // EF BF BD is U+FFFD, the replacement character. It stands in for the bad byte, so this form
  // cannot be used to find the file again.
  EXPECT_EQ(raw["file"], Path("caf\xEF\xBF\xBD.mirl"));
#endif
}

}  // namespace
