// The tool end to end against hostile paths and failing outputs: planted
// links, special targets, links to files, kept modes, long names, full disks,
// a lost standard output, memory running out, and text that would act on a
// terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/images/Png.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Shell.h"
#endif

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::ImageXml;
using mirelle::testing::MirelleFileBuilder;
using mirelle::testing::ReadText;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;
using mirelle::testing::WriteBytes;
using mirelle::testing::WriteText;

namespace {

using mirelle::testing::SamplePath;

// Tests here compare the folder's whole listing, so a temporary file the tool leaves behind fails
// them just as a wrong output does. Whatever a test or helper adds to the folder has to be counted
// in.
class CliOutputSafetyTest : public mirelle::testing::FolderTest {
 protected:
  CliOutputSafetyTest() : FolderTest("mirelle-safety") {}

  // A PNG of noise, which no compressor makes much smaller.
  std::string NoisePng(const std::string& name, int32_t side) {
    // The fixed seed gives the same pixels on every run, so output sizes do not vary between runs.
    std::mt19937 random(7);
    // Widened to size_t before multiplying, so a large side cannot overflow int32_t; a side of 256
    // gives 262144 bytes.
    Bytes pixels(size_t(side) * size_t(side) * 4);
    for (uint8_t& byte : pixels) byte = uint8_t(random());
    Bytes png;
    std::string error;
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_TRUE(
        EncodePng(side, side, pixels.data(), PixelOrder::Rgba, png, error));
    return Write(name, png);
  }
};

TEST_F(CliOutputSafetyTest, ALegalLongTargetNameIsWritten) {
  const std::string png = NoisePng("in.png", 2);
  // Both names are 250 bytes long (246 + 4 and 245 + 5), just under the usual limit of 255. A
  // temporary name made by adding, say, nine characters to the target's would be 259 and could not
  // be created.
  const std::string flat = Path(std::string(246, 'f') + ".png");
  const std::string packed = Path(std::string(245, 'p') + ".mirl");
  EXPECT_EQ(RunTool({"flatten", SamplePath, flat}).status, ExitSuccess);
  EXPECT_EQ(RunTool({"pack", packed, png}).status, ExitSuccess);
  // The target exists by now, so this run takes the replacing path with the same long name.
  EXPECT_EQ(RunTool({"flatten", SamplePath, flat, "--force"}).status,
            ExitSuccess);
  // The input and the two outputs; a leftover temporary file would make it four.
  EXPECT_EQ(Names(folder_).size(), 3u);
}

#ifndef _WIN32
// The planted names carry this process's own pid, so they can only meet a writer that runs inside
// the test process, not one started through a shell.
TEST_F(CliOutputSafetyTest, PlantedLinksNeverRedirectFlattenOrPack) {
  const std::string png = NoisePng("in.png", 2);
  WriteBytes(folder_ / "victim", Bytes{'k', 'e', 'e', 'p'});
  for (const char* name : {"f.png", "f.mirl"}) {
    for (int n = 0; n < 32; ++n) {
      // One link for each number from 0 to 31 and each target, such as ".f.png.1234-0.tmp". A
      // writer that opened one of these without insisting on a new file would overwrite the
      // victim.
      fs::create_symlink(
          folder_ / "victim",
          folder_ / ("." + std::string(name) + "." + std::to_string(getpid()) +
                     "-" + std::to_string(n) + ".tmp"));
    }
  }
  EXPECT_EQ(RunTool({"flatten", SamplePath, Path("f.png")}).status,
            ExitSuccess);
  EXPECT_EQ(RunTool({"pack", Path("f.mirl"), png}).status, ExitSuccess);
  EXPECT_EQ(ReadText(folder_ / "victim"), "keep");
  EXPECT_FALSE(fs::is_symlink(folder_ / "f.png"));
  EXPECT_FALSE(fs::is_symlink(folder_ / "f.mirl"));
  // The input and the victim, the two outputs, and 2 x 32 links: none of the links was removed and
  // no other file stayed behind.
  EXPECT_EQ(Names(folder_).size(), 2u + 1u + 1u + 64u);
}

TEST_F(CliOutputSafetyTest, SpecialTargetsAreRefusedAndLinksWrittenThrough) {
  const std::string png = NoisePng("in.png", 2);
  fs::create_directories(folder_ / "dir");
  // Nobody reads this pipe, so a tool that opened it for writing in the ordinary blocking way
  // would hang here instead of failing.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", Path("stdout"));  // as /dev/stdout
  for (const char* name : {"dir", "pipe", "stdout"}) {
    // --force allows replacing a file, but must not change the answer for these targets.
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(name) + (force ? " --force" : ""));
      std::vector<std::string> flatten = {"flatten", SamplePath, Path(name)};
      std::vector<std::string> pack = {"pack", Path(name), png};
      // The comma keeps both additions under the one if.
      if (force) flatten.push_back("--force"), pack.push_back("--force");
      for (const auto& args : {flatten, pack}) {
        const ToolOutcome outcome = RunTool(args);
        EXPECT_EQ(outcome.status, ExitCannotWrite);
        // rfind with position 0 can match only at the start, so this is a prefix test. The rest of
        // the reason differs between a directory, a pipe and a device.
        EXPECT_EQ(outcome.err.rfind(
                      "mirelle: cannot write " + Path(name) + ": it is a", 0),
                  0u)
            << outcome.err;
      }
    }
  }
  // A refusal must also leave the target as it was; a rename onto the name would have replaced the
  // pipe or the link.
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_EQ(fs::read_symlink(Path("stdout")), "/dev/null");

  // A link to a regular file: kept without --force, written through with it,
  // and the file keeps its mode.
  for (const char* name : {"flat.png", "packed.mirl"}) {
    // Three bytes, which the size check after the forced runs relies on to tell new content from
    // old.
    WriteBytes(folder_ / "dir" / name, Bytes{'o', 'l', 'd'});
    // New files commonly get a wider mode such as 0644, so 0600 shows whether the mode was carried
    // over.
    ASSERT_EQ(chmod((folder_ / "dir" / name).c_str(), 0600), 0);
    fs::create_symlink(folder_ / "dir" / name, Path(name));
  }
  EXPECT_EQ(RunTool({"flatten", SamplePath, Path("flat.png")}).status,
            ExitCannotWrite);
  EXPECT_EQ(ReadText(folder_ / "dir" / "flat.png"), "old");
  EXPECT_EQ(
      RunTool({"flatten", SamplePath, Path("flat.png"), "--force"}).status,
      ExitSuccess);
  EXPECT_EQ(RunTool({"pack", Path("packed.mirl"), png, "--force"}).status,
            ExitSuccess);
  for (const char* name : {"flat.png", "packed.mirl"}) {
    SCOPED_TRACE(name);
    // Renaming a finished file onto the link's own name would turn the link into a regular file
    // and leave "old" behind it.
    EXPECT_TRUE(fs::is_symlink(Path(name)));
    EXPECT_GT(fs::file_size(folder_ / "dir" / name), 3u);
    struct stat status;
    ASSERT_EQ(stat((folder_ / "dir" / name).c_str(), &status), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100600 becomes 0600.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
  }
}

// ---- the built tool in a process of its own --------------------------------

using mirelle::testing::Shell;

// Paths are joined into shell commands without quotes, so neither this one nor the test folder's
// may hold spaces or shell characters.
const std::string Tool = MIRELLE_TOOL_PATH;

// /dev/full can be opened, but every write to it fails for lack of space. A short report may sit
// in a buffer until the last flush, so the tool has to notice a failure there too.
TEST_F(CliOutputSafetyTest, ALostStandardOutputIsAFailedOutput) {
  for (const std::string args : {"info --json ", "info ", "open "}) {
    SCOPED_TRACE(args);
    const std::string err = Path("err.txt");
    EXPECT_EQ(Shell(Tool + " " + args + SamplePath + " >/dev/full 2>" + err),
              ExitCannotWrite);
    EXPECT_EQ(ReadText(err),
              "mirelle: cannot write standard output: No space left on "
              "device\n");
  }
  // An image for standard output, the same.
  const std::string err = Path("err.txt");
  EXPECT_EQ(Shell(Tool + " flatten " + SamplePath + " - >/dev/full 2>" + err),
            ExitCannotWrite);
  EXPECT_EQ(ReadText(err),
            "mirelle: cannot write standard output: No space left on "
            "device\n");
  // Written in full, the same report is a success.
  EXPECT_EQ(Shell(Tool + " info " + SamplePath + " >/dev/null"), ExitSuccess);
}

TEST_F(CliOutputSafetyTest, AFullDiskIsAFailedOutputWithItsReason) {
  // A small file system of our own, in a mount namespace of our own.
  const std::string disk = Path("disk");
  fs::create_directories(disk);
  // The text opens a single quote that each caller must close. Every use gets a new mount
  // namespace with an empty disk, which vanishes when the command ends, so anything to be learned
  // about the disk must be read within the same command.
  const std::string mount =
      "unshare -m sh -c 'mount -t tmpfs -o size=64k "
      "tmpfs " +
      disk + " && ";
  // A trial mount that does nothing else. It often needs rights a container does not grant, and
  // then the test is skipped, not failed.
  if (Shell(mount + "true' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here";
  }
  // Four times the 64 KB disk, and noise stays near its full size when compressed, so the packed
  // file cannot fit.
  const std::string png = NoisePng("noise.png", 256);  // 256 KB of pixels
  const std::string err = Path("err.txt");
  // The tool's status is saved in s before ls replaces it. The -A option also lists names that
  // begin with a dot, as a temporary file's might, and the listing goes to the test folder, which
  // outlives the mount.
  EXPECT_EQ(
      Shell(mount + Tool + " pack " + disk + "/out.mirl " + png + " 2>" + err +
            "; s=$?; ls -A " + disk + " >" + Path("left.txt") + "; exit $s'"),
      ExitCannotWrite);
  EXPECT_EQ(ReadText(err), "mirelle: cannot write " + disk +
                               "/out.mirl: No space left on device\n");
  EXPECT_EQ(ReadText(Path("left.txt")), "");  // nothing left on the disk
  // A fresh, empty disk again; this shows that the failure above came from the size and not from
  // the mount itself.
  EXPECT_EQ(Shell(mount + Tool + " flatten " + SamplePath + " " + disk +
                  "/out.png >/dev/null 2>" + err + "; exit $?'"),
            ExitSuccess);  // a small output still fits
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The address and thread sanitizers reserve huge ranges of address space and could not run under
// the limit set below, so their builds leave this test out.
TEST_F(CliOutputSafetyTest, RunningOutOfMemoryIsReportedAndTouchesNothing) {
  // 8192 x 8192 pixels take 256 MB to decode, more than the limit allows.
  Bytes png;
  std::string error;
  {
    // Equal bytes compress to a small PNG, so the decoded pixels, not the file, exceed the limit.
    // The enclosing block frees these 256 MB as soon as they are encoded.
    std::vector<uint8_t> image(size_t(8192) * 8192 * 4, 200);
    ASSERT_TRUE(
        EncodePng(8192, 8192, image.data(), PixelOrder::Rgba, png, error));
  }
  WriteBytes(folder_ / "big.png", png);
  WriteBytes(folder_ / "kept.mirl", Bytes{'o', 'l', 'd'});
  const std::string err = Path("err.txt");
  // ulimit -v counts units of 1024 bytes, so 200000 is about 205 MB against the 268 MB of pixels.
  // It binds only that shell and the tool it starts. With --force the existing target cannot be
  // the reason for the refusal.
  EXPECT_EQ(Shell("ulimit -v 200000; " + Tool + " pack " + Path("kept.mirl") +
                  " " + Path("big.png") + " --force 2>" + err),
            ExitRefused);
  // The layer that did not fit is named.
  EXPECT_EQ(ReadText(err), "mirelle: layer 0 (" + Path("big.png") +
                               "): out of memory for its 8192 x 8192 pixels\n");
  EXPECT_EQ(ReadText(Path("kept.mirl")), "old");
  EXPECT_EQ(Names(folder_),
            (std::vector<std::string>{"big.png", "err.txt", "kept.mirl"}));
}
#endif
#endif  // !_WIN32

TEST_F(CliOutputSafetyTest, NamesThatWouldActOnATerminalAreShownEscaped) {
  // ESC [2J clears a screen, C2 9B is U+009B (the one-character form of ESC [), 7F is DEL and E2
  // 80 AE is U+202E, which reverses text. The literal is split because a hex escape would swallow
  // a following b or c as a further digit.
  const std::string name =
      "a\x1B[2J\xC2\x9B"
      "b\x7F\xE2\x80\xAE"
      "c";
  const Bytes file = MirelleFileBuilder()
                         .Header(1, 16, 2, 2)
                         .Info(ImageXml(2, 2, {"name=\"" + name + "\""}))
                         .Layer(Bytes(16, 255))
                         .Build();
  WriteBytes(folder_ / "hostile.mirl", file);
  const ToolOutcome text = RunTool({"info", Path("hostile.mirl")});
  EXPECT_EQ(text.status, ExitSuccess) << text.err;
  EXPECT_NE(text.out.find("\"a\\u001b[2J\\u009bb\\u007f\\u202ec\""),
            std::string::npos)
      << text.out;
  for (const char* raw : {"\x1B", "\xC2\x9B", "\x7F", "\xE2\x80\xAE"}) {
    EXPECT_EQ(text.out.find(raw), std::string::npos) << text.out;
  }
  const ToolOutcome json = RunTool({"info", "--json", Path("hostile.mirl")});
  // Parsing undoes the JSON escapes, so equality with the raw name proves that nothing was lost or
  // replaced.
  EXPECT_EQ(nlohmann::json::parse(json.out)["layers"][0]["name"], name);
  // A file name is escaped in messages too.
  const ToolOutcome missing = RunTool({"info", Path("no\x1B]0;x\x07.mirl")});
  // The reason is the system's (Windows allows no controls in names).
  EXPECT_EQ(missing.err.rfind("mirelle: cannot read " +
                                  Path("no\\u001b]0;x\\u0007.mirl") + ": ",
                              0),
            0u)
      << missing.err;
}

TEST_F(CliOutputSafetyTest, ExistingTargetsAreNamedEscaped) {
  // U+202E would reverse what follows it on a terminal; Windows allows it
  // in names.
  const std::string name = Path("kept\xE2\x80\xAE.out");
  // On Windows a path built from a narrow string is read in the system's code page, hence the
  // conversion from UTF-8.
  WriteText(PathFromUtf8(name), "keep");
  // Made first so that pack has a readable input, and only its target can be the cause of its
  // refusal.
  ASSERT_EQ(RunTool({"flatten", SamplePath, Path("flat.png")}).status,
            ExitSuccess);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"flatten", SamplePath, name},
                                             {"thumbnail", SamplePath, name},
                                             {"pack", name, Path("flat.png")},
                                             {"demo", name}}) {
    SCOPED_TRACE(args[0]);
    const ToolOutcome run = RunTool(args);
    EXPECT_EQ(run.status, ExitCannotWrite);
    EXPECT_NE(run.err.find(Path("kept\\u202e.out") + " exists"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("\xE2\x80\xAE"), std::string::npos);
  }
  EXPECT_EQ(ReadText(PathFromUtf8(name)), "keep");
}

// The warning changes nothing else: the run succeeds and the name is used as typed.
TEST_F(CliOutputSafetyTest, AnExtensionThatIsNotWhatIsWrittenIsWarnedOf) {
  const ToolOutcome jpeg = RunTool({"flatten", SamplePath, Path("out.jpg")});
  EXPECT_EQ(jpeg.status, ExitSuccess);
  EXPECT_NE(jpeg.err.find("mirelle: warning: " + Path("out.jpg") +
                          ": the name ends in \".jpg\", but a PNG image is "
                          "written"),
            std::string::npos)
      << jpeg.err;
  // No warning is due for an extension that differs only in case, for a name without one, for
  // standard output, or under --quiet.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"flatten", SamplePath, Path("out.PNG")},
           {"flatten", SamplePath, Path("noextension")},
           {"flatten", SamplePath, "-"},
           {"flatten", SamplePath, Path("quiet.jpg"), "--quiet"}}) {
    // The target labels a failure, since the subcommand is the same in every row.
    EXPECT_EQ(RunTool(args).err.find("warning"), std::string::npos) << args[2];
  }
  EXPECT_NE(
      RunTool({"thumbnail", SamplePath, Path("t.gif")}).err.find("warning"),
      std::string::npos);
  EXPECT_NE(RunTool({"demo", Path("d.ora")}).err.find("warning"),
            std::string::npos);
}

TEST_F(CliOutputSafetyTest, UnreadableInputsSayWhy) {
  const std::string missing = Path("nope.mirl");
  // The missing file stands in the input's place, which for pack is the last argument. The whole
  // message is compared, so no second complaint may follow it.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"info", missing},
           {"open", missing},
           {"flatten", missing, Path("out.png")},
           {"export", missing, Path("out")},
           {"pack", Path("out.mirl"), missing}}) {
    SCOPED_TRACE(args[0]);
    const ToolOutcome outcome = RunTool(args);
    EXPECT_EQ(outcome.status, ExitRefused);
    EXPECT_EQ(outcome.err, "mirelle: cannot read " + missing +
                               ": No such file or directory\n");
  }
  EXPECT_EQ(
      RunTool({"info", folder_.string()}).err,
      "mirelle: cannot read " + folder_.string() + ": it is a directory\n");
  // No output file and no export folder either: a failed read must come before anything is
  // created.
  EXPECT_TRUE(Names(folder_).empty());
}

}  // namespace
