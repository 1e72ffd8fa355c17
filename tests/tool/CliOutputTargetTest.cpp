// Targets that are not regular files are refused before any work, for every
// subcommand that writes a file, with or without --force: folders, pipes,
// devices, dangling links, and the names of the process's own streams
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N), which may stand for a file a
// shell redirection opened. Standard output is written only through "-".
// And the names export makes itself are never written through a link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/MeasuredToolRun.h"
#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/SafeNames.h"
#include "tools/mirelle/images/Png.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Shell.h"
#endif

namespace fs = std::filesystem;
using namespace mirelle::tool;
using Bytes = std::vector<uint8_t>;
using mirelle::testing::MeasuredOutcome;
using mirelle::testing::ReadText;
using mirelle::testing::RunTool;
using mirelle::testing::RunToolMeasured;
using mirelle::testing::ToolOutcome;
using mirelle::testing::WriteBytes;
using mirelle::testing::WriteText;

namespace {

using mirelle::testing::SamplePath;

class CliOutputTargetTest : public mirelle::testing::FolderTest {
 protected:
  CliOutputTargetTest() : FolderTest("mirelle-target") {}

  void SetUp() override {
    Bytes rgba(4 * 4 * 4, 200), png;
    std::string error;
    ASSERT_TRUE(EncodePng(4, 4, rgba.data(), PixelOrder::Rgba, png, error));
    WriteBytes(folder_ / "in.png", png);
    ASSERT_EQ(RunTool({"convert", SamplePath, Path("in.ora")}).status,
              ExitSuccess);
  }

  // Every subcommand that writes one file, writing `target`.
  std::vector<std::vector<std::string>> Writers(const std::string& target) {
    return {
        {"flatten", SamplePath, target},     {"thumbnail", SamplePath, target},
        {"pack", target, Path("in.png")},    {"convert", SamplePath, target},
        {"convert", Path("in.ora"), target}, {"demo", target}};
  }
};

struct Target {
  std::string name;    // as typed
  std::string reason;  // after "cannot write NAME: "
};

// Each writer refuses each target at once: nothing expanded, nothing
// written, the reason said.
void ExpectRefusedBeforeWork(const std::vector<std::vector<std::string>>& runs,
                             const Target& target) {
  for (std::vector<std::string> args : runs) {
    for (const bool force : {false, true}) {
      if (force && args[0] == "demo") continue;  // demo always replaces
      if (force) args.push_back("--force");
      std::string line;
      for (const std::string& arg : args) line += arg + " ";
      SCOPED_TRACE(line);
      const MeasuredOutcome run = RunToolMeasured(args);
      EXPECT_EQ(run.status, ExitCannotWrite) << run.err;
      EXPECT_EQ(run.err, "mirelle: cannot write " + target.name + ": " +
                             target.reason + "\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.totalPeak, 0);
    }
  }
}

#ifndef _WIN32

const char* const StreamReason =
    "it names a stream of the process or a device, not a regular file (- "
    "writes to standard output)";

TEST_F(CliOutputTargetTest, TargetsThatAreNoRegularFilesAreRefusedAtOnce) {
  fs::create_directories(folder_ / "dir.png");
  ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
  fs::create_symlink(Path("missing.png"), Path("dangling.png"));
  // A file as a shell's ">> build.log" opens it: its name in /dev/fd and
  // /proc/self/fd is a link to the file itself.
  WriteText(Path("build.log"), "kept\n");
  const int log = open(Path("build.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(log, 0);
  const std::string fd = std::to_string(log);
  fs::create_symlink("/proc/self/fd/" + fd, Path("through.png"));
  const std::vector<std::string> before = Names();
  const Target targets[] = {
      {Path("dir.png"), "it is a directory"},
      {Path("pipe.png"), "it is a pipe, not a regular file"},
      {"/dev/null", "it is a character device, not a regular file"},
      {Path("dangling.png"), "it is a link to a missing file"},
      {"/dev/fd/" + fd, StreamReason},
      {"/proc/self/fd/" + fd, StreamReason},
      {Path("through.png"), StreamReason},
      {"/dev/new-file.png", StreamReason},
  };
  for (const Target& target : targets) {
    ExpectRefusedBeforeWork(Writers(target.name), target);
  }
  close(log);
  EXPECT_EQ(ReadText(Path("build.log")), "kept\n");
  EXPECT_EQ(Names(), before);
  EXPECT_FALSE(fs::exists("/dev/new-file.png"));
}

using mirelle::testing::Shell;

TEST_F(CliOutputTargetTest, StandardOutputByNameNeverReplacesARedirectedFile) {
  const std::string tool = MIRELLE_TOOL_PATH;
  const std::string log = Path("build.log");
  WriteText(log, "kept\n");
  for (const std::string& name :
       {std::string("/dev/stdout"), std::string("/dev/fd/1"),
        std::string("/proc/self/fd/1")}) {
    for (const std::string& args :
         {"flatten " + SamplePath + " " + name + " --force",
          "thumbnail " + SamplePath + " " + name + " --force",
          "pack " + name + " " + Path("in.png") + " --force",
          "convert " + SamplePath + " " + name + " --force"}) {
      SCOPED_TRACE(args);
      EXPECT_EQ(
          Shell(tool + " " + args + " >> " + log + " 2>" + Path("err.txt")),
          ExitCannotWrite);
      EXPECT_EQ(ReadText(Path("err.txt")),
                "mirelle: cannot write " + name + ": " + StreamReason + "\n");
      EXPECT_EQ(ReadText(log), "kept\n");
    }
  }
  // Through "-" the image goes to the redirected file, after what it held.
  EXPECT_EQ(Shell(tool + " flatten -q " + SamplePath + " - >> " + log),
            ExitSuccess);
  EXPECT_EQ(ReadText(log).rfind("kept\n\x89PNG", 0), 0u);
}

TEST_F(CliOutputTargetTest, ExportNeverWritesThroughALinkPlantedAtItsNames) {
  WriteText(Path("victim.png"), "precious");
  fs::create_directories(folder_ / "out");
  const std::vector<std::string> names = {"Sky & Sea", "Sun", "Notiz über"};
  const std::string first = Path("out/" + LayerFileName(0, 3, names[0]));
  const std::string second = Path("out/" + LayerFileName(1, 3, names[1]));
  const struct {
    const char* planted;  // what the link names
    std::string at;
  } links[] = {{"../victim.png", first},
               {"../missing.png", second},
               {"/dev/null", first}};
  for (const auto& link : links) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(link.planted) + (force ? " --force" : ""));
      fs::create_symlink(link.planted, link.at);
      std::vector<std::string> args = {"export", SamplePath, Path("out")};
      if (force) args.push_back("--force");
      const ToolOutcome run = RunTool(args);
      EXPECT_EQ(run.status, ExitCannotWrite) << run.err;
      EXPECT_EQ(run.err, "mirelle: cannot write " + link.at +
                             ": it is a link, and a name the tool made is "
                             "never written through a link; nothing "
                             "written\n");
      EXPECT_TRUE(fs::is_symlink(link.at));
      EXPECT_EQ(Entries(folder_ / "out"), 1u);
      fs::remove(link.at);
    }
  }
  EXPECT_EQ(ReadText(Path("victim.png")), "precious");
  EXPECT_FALSE(fs::exists(Path("missing.png")));
  // Without links every layer is written, and replaced with --force.
  EXPECT_EQ(RunTool({"export", SamplePath, Path("out")}).status, ExitSuccess);
  EXPECT_EQ(RunTool({"export", SamplePath, Path("out"), "--force"}).status,
            ExitSuccess);
  EXPECT_EQ(Entries(folder_ / "out"), 3u);
}

#else

TEST_F(CliOutputTargetTest, FoldersAndDevicesAreRefusedAtOnce) {
  fs::create_directories(folder_ / "dir.png");
  const std::string device =
      "it names a device, not a regular file (- writes to standard output)";
  const Target targets[] = {
      {Path("dir.png"), "it is a directory"},
      {"NUL", device},
      {"nul.png", device},
      {Path("CON"), device},
      {Path("com1.ora"), device},
      {Path("LPT9.mirl"), device},
      {"\\\\.\\NUL", device},
  };
  for (const Target& target : targets) {
    ExpectRefusedBeforeWork(Writers(target.name), target);
  }
  // A name that only begins like a device is a file.
  std::string error;
  EXPECT_EQ(CheckOutputTarget(Path("console.png"), false, error),
            WriteStatus::Written)
      << error;
  EXPECT_EQ(CheckOutputTarget(Path("com10.png"), false, error),
            WriteStatus::Written)
      << error;
}

#endif

}  // namespace
