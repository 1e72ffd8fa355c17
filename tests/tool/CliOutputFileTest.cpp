// The tool's outputs write only the file they name: no planted link, no race
// and no special file can redirect them, a killed run leaves nothing, and a
// replaced file keeps its mode.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "tests/support/TestFolder.h"
#include "tools/mirelle/files/OutputFile.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::ReadText;
using mirelle::testing::WriteText;

namespace {

// The tests compare or count the full listing from Names(), so they rely on a folder that starts
// empty, and a stray temporary file fails them.
class CliOutputFileTest : public mirelle::testing::FolderTest {
 protected:
  CliOutputFileTest() : FolderTest("mirelle-output") {}
};

TEST_F(CliOutputFileTest, TwoWritersOfOneNewNameNeverBothWin) {
  // Both pass the existence check before either places its file: placing
  // is the check, so exactly one succeeds, every round.
  for (int round = 0; round < 50; ++round) {
    // Each round needs a name not used before; a file from an earlier round would already count as
    // existing.
    const std::string path = Path("race-" + std::to_string(round));
    // Declared inside the loop, so both objects are destroyed each round and the loser's unplaced
    // data is gone before the final count.
    OutputFile first, second;
    std::string error1, error2;
    ASSERT_EQ(first.Open(path, false, error1), WriteStatus::Written);
    ASSERT_EQ(second.Open(path, false, error2), WriteStatus::Written);
    ASSERT_TRUE(first.Write("1", 1, error1));
    ASSERT_TRUE(second.Write("2", 1, error2));
    // Starting from Failed means a status that was never set cannot count as a win.
    WriteStatus status1 = WriteStatus::Failed, status2 = WriteStatus::Failed;
    std::atomic<int> ready{0};
    auto place = [&ready](OutputFile& file, WriteStatus& status,
                          std::string& error) {
      // A small barrier: each thread counts itself in and spins until the count is 2, so the two
      // Place calls start as close together as possible.
      ++ready;
      while (ready < 2) std::this_thread::yield();
      status = file.Place(error);
    };
    // std::thread copies its arguments, so std::ref is needed for the results to reach the
    // variables here. They are read only after both joins.
    std::thread a(place, std::ref(first), std::ref(status1), std::ref(error1));
    std::thread b(place, std::ref(second), std::ref(status2), std::ref(error2));
    a.join();
    b.join();
    SCOPED_TRACE(round);
    // One winner gives 1 + 0 = 1; two winners would give 2 and none 0.
    EXPECT_EQ(int(status1 == WriteStatus::Written) +
                  int(status2 == WriteStatus::Written),
              1);
    // The loser must report Exists and not the general Failed, as a lost race is the same outcome
    // as a name already taken.
    const WriteStatus lost =
        status1 == WriteStatus::Written ? status2 : status1;
    EXPECT_EQ(lost, WriteStatus::Exists);
    EXPECT_EQ(ReadText(path), status1 == WriteStatus::Written ? "1" : "2");
  }
  EXPECT_EQ(Names().size(), 50u);  // no temporary file left behind
}

TEST_F(CliOutputFileTest, ALegalLongFileNameIsWritten) {
  // Common file systems allow 255 bytes in a name, so 250 is legal but leaves room for five more.
  // A temporary name made by adding a longer suffix to it would be refused.
  const std::string name(250, 'n');
  std::string error;
  EXPECT_EQ(WriteFileAtomically(Path(name), {'a'}, false, error),
            WriteStatus::Written)
      << error;
  EXPECT_EQ(ReadText(Path(name)), "a");
  // The second write takes the replacing path, which has to cope with the same length.
  EXPECT_EQ(WriteFileAtomically(Path(name), {'b'}, true, error),
            WriteStatus::Written)
      << error;
  EXPECT_EQ(ReadText(Path(name)), "b");
  EXPECT_EQ(Names(), std::vector<std::string>{name});
}

#ifndef _WIN32
TEST_F(CliOutputFileTest, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
  WriteText(Path("victim"), "precious");
  // Links at every name a predictable scheme would use for this process.
  for (int n = 0; n < 64; ++n) {
    // The process id is this one's own, because the writer runs inside the test process.
    fs::create_symlink(Path("victim"),
                       Path(".f.png." + std::to_string(getpid()) + "-" +
                            std::to_string(n) + ".tmp"));
  }
  const std::vector<std::string> before = Names();
  std::string error;
  // The order matters: the first pass creates f.png and the second replaces it. Reversed, the pass
  // without overwriting would meet an existing file.
  for (const bool overwrite : {false, true}) {
    EXPECT_EQ(
        WriteFileAtomically(Path("f.png"), {'p', 'n', 'g'}, overwrite, error),
        WriteStatus::Written)
        << error;
  }
  EXPECT_EQ(ReadText(Path("victim")), "precious");
  EXPECT_FALSE(fs::is_symlink(Path("f.png")));
  EXPECT_EQ(ReadText(Path("f.png")), "png");
  std::vector<std::string> after = Names();
  // With the one expected newcomer taken out, the listing must equal the earlier one: no planted
  // link was removed and nothing was added.
  after.erase(std::find(after.begin(), after.end(), "f.png"));
  EXPECT_EQ(after, before);
}

TEST_F(CliOutputFileTest, AKilledWriterLeavesNothingBehind) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    std::string error;
    if (file.Open(Path("out.mirl"), false, error) == WriteStatus::Written &&
        file.Write("half", 4, error)) {
      // SIGKILL cannot be caught, so no destructor or handler gets to clean up.
      raise(SIGKILL);  // as kill -9 in the middle of the work
    }
    // Reached when opening or writing failed. _exit keeps the child from returning into gtest and
    // from running the fixture's cleanup on the shared folder.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a child killed in mid-write from one that left through _exit(1), which would make the
  // empty folder meaningless.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(Names().empty()) << Names()[0];
}

TEST_F(CliOutputFileTest, TargetsThatAreNotRegularFilesAreRefused) {
  fs::create_directories(folder_ / "dir");
  // Opening a pipe for writing normally blocks until a reader comes, so the refusal has to happen
  // before such an open.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  // /dev/stdout in a form that cannot harm the system: a link to a device.
  fs::create_symlink("/dev/null", Path("stdout"));
  fs::create_symlink(Path("missing"), Path("dangling"));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"dir", "it is a directory"},
      {"pipe", "it is a pipe, not a regular file"},
      {"stdout", "it is a character device, not a regular file"},
      {"dangling", "it is a link to a missing file"},
  };
  for (const auto& c : cases) {
    // The refusal holds with overwriting too: it permits replacing a file, not writing to one of
    // these.
    for (const bool overwrite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (overwrite ? " --force" : ""));
      std::string error;
      EXPECT_EQ(WriteFileAtomically(Path(c.name), {'x'}, overwrite, error),
                WriteStatus::Failed);
      EXPECT_EQ(error, "cannot write " + Path(c.name) + ": " + c.reason);
      // The check on its own must give the same verdict as the write.
      EXPECT_EQ(CheckOutputTarget(Path(c.name), overwrite, error),
                WriteStatus::Failed);
    }
  }
  EXPECT_TRUE(fs::is_directory(Path("dir")));
  EXPECT_TRUE(fs::is_fifo(Path("pipe")));
  EXPECT_TRUE(fs::is_symlink(Path("stdout")));
  EXPECT_EQ(fs::read_symlink(Path("stdout")), "/dev/null");
  // Writing through the dangling link would have created its target.
  EXPECT_FALSE(fs::exists(Path("missing")));
  EXPECT_EQ(Names().size(), 4u);
}

TEST_F(CliOutputFileTest, ALinkToAFileIsWrittenThroughAndModesAreKept) {
  fs::create_directories(folder_ / "real");
  WriteText(Path("real/file"), "old");
  // 0600 differs from the 0644 expected of a new file below, so a mode that was not kept would
  // show.
  ASSERT_EQ(chmod(Path("real/file").c_str(), 0600), 0);
  fs::create_symlink(Path("real/file"), Path("link"));
  std::string error;
  EXPECT_EQ(WriteFileAtomically(Path("link"), {'n'}, false, error),
            WriteStatus::Exists);
  // The message names the link as it was given, not the file behind it.
  EXPECT_EQ(error, Path("link") + " exists (use --force to replace it)");
  EXPECT_EQ(WriteFileAtomically(Path("link"), {'n', 'e', 'w'}, true, error),
            WriteStatus::Written)
      << error;
  // The link itself must survive; replacing it with a regular file would leave the old text in
  // real/file.
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(ReadText(Path("real/file")), "new");
  struct stat status;
  ASSERT_EQ(stat(Path("real/file").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // A new file gets the usual mode for the user's umask.
  const mode_t mask = umask(022);
  EXPECT_EQ(WriteFileAtomically(Path("new"), {'n'}, false, error),
            WriteStatus::Written);
  umask(mask);
  ASSERT_EQ(stat(Path("new").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0644u);
  // Names() lists the top level here, so real/file appears only through its folder.
  EXPECT_EQ(Names(), (std::vector<std::string>{"link", "new", "real"}));
}
#endif

}  // namespace
