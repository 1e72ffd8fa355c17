// The temporary copy of "-" and other streams on Windows: held open for
// deletion on close, read again by name by every reader, and gone when the
// run ends, a killed run too.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorFile.h"
#include "editor/Utf16Names.h"
#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ZipArchiveBuilder.h"
#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/files/SpoolFile.h"
#include "tools/mirelle/openraster/ZipReader.h"
#include "tools/mirelle/sequences/ChunkList.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::editor::NarrowName;
using mirelle::editor::ProgramFileName;
using Bytes = std::vector<uint8_t>;

namespace {

using mirelle::testing::SamplePath;

// If the call fails the buffer stays zeroed and the path is empty. SpoolsOf then finds nothing.
fs::path TemporaryFolder() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  return fs::path(folder);
}

// The spool files of process `id` in the temporary folder.
std::vector<std::string> SpoolsOf(DWORD id) {
  // The dash keeps one process id from matching the tail of another: for 42, a name ending in
  // "-42.tmp" counts and one ending in "-142.tmp" does not.
  const std::string ending = "-" + std::to_string(id) + ".tmp";
  std::vector<std::string> spools;
  std::error_code ignored;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(TemporaryFolder(), ignored)) {
    const std::string name = NarrowName(entry.path().filename().wstring());
    // The size is compared first so that the subtraction below cannot wrap around.
    if (name.rfind(".mirelle-", 0) == 0 && name.size() > ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      spools.push_back(name);
    }
  }
  return spools;
}

// Polls `done` for up to `seconds`.
template <typename Condition>
bool Eventually(Condition done, int seconds) {
  const auto until =
      std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The condition is tried before the clock is looked at, so it is checked at least once, however
  // short the time.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Writes `bytes` to a new spool and finishes it, so that readers can open it by name. The caller
// owns the object, and the file lasts only as long as it does. A failed step is reported, but the
// spool is still returned.
std::unique_ptr<SpoolFile> SpoolOf(const Bytes& bytes) {
  auto spool = std::make_unique<SpoolFile>();
  std::string error;
  EXPECT_TRUE(spool->IsOpen()) << spool->Failure();
  EXPECT_TRUE(spool->Write(reinterpret_cast<const char*>(bytes.data()),
                           bytes.size(), error))
      << error;
  EXPECT_TRUE(spool->Finish(error)) << error;
  return spool;
}

TEST(CliWindowsSpoolTest, EveryReaderOpensTheSpoolThatGoesWithItsObject) {
  const Bytes sample = mirelle::testing::ReadBytes(fs::u8path(SamplePath));
  ASSERT_FALSE(sample.empty());
  std::unique_ptr<SpoolFile> spool = SpoolOf(sample);
  const std::string name = spool->Name();
  // Shows that the name is there, so that the null from _wfopen below means a refused open and not
  // a missing file.
  ASSERT_TRUE(fs::exists(fs::u8path(name)));
  // Marked for deletion on close: an opener that does not share deletion
  // (the C runtime's) cannot reach it.
  std::FILE* plain = _wfopen(mirelle::editor::WideName(name).c_str(), L"rb");
  EXPECT_EQ(plain, nullptr);
  if (plain != nullptr) std::fclose(plain);

  {
    // Opened at its end, so tellg gives the size. The seek back to 0 is needed before the contents
    // can be read.
    InputStream stream(name, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(stream);
    EXPECT_EQ(int64_t(stream.tellg()), int64_t(sample.size()));
    stream.seekg(0);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(stream), {}), sample);
  }

  std::FILE* file = OpenForReading(name);
  ASSERT_NE(file, nullptr);
  Bytes head(4);
  EXPECT_EQ(std::fread(head.data(), 1, head.size(), file), head.size());
  EXPECT_EQ(head, Bytes(sample.begin(), sample.begin() + 4));
  std::fclose(file);

  Bytes read;
  std::string error;
  EXPECT_TRUE(ReadInputFile(name, read, error)) << error;
  EXPECT_EQ(read, sample);
  ChunkListing listing;
  int64_t fileBytes = 0;
  EXPECT_TRUE(ListFileChunks(name, listing, fileBytes));
  EXPECT_EQ(fileBytes, int64_t(sample.size()));
  EXPECT_FALSE(listing.chunks.empty());
  EXPECT_TRUE(mirelle::editor::EditorFile::OpenForReading(name).IsOpen());

  // Every reader has closed it: the last handle goes with the object.
  spool.reset();
  EXPECT_FALSE(fs::exists(fs::u8path(name)));
}

TEST(CliWindowsSpoolTest, TheArchiveReaderOpensASpooledArchive) {
  const mirelle::testing::TestFolder folder("mirelle-spool");
  const std::string archive = folder.Path("a.zip");
  ASSERT_TRUE(mirelle::testing::WriteZipArchive(
      archive,
      {{"mimetype", mirelle::testing::TextBytes("image/openraster"), true}}));
  std::unique_ptr<SpoolFile> spool =
      SpoolOf(mirelle::testing::ReadBytes(fs::u8path(archive)));
  // Declared after the spool and so destroyed before it: the reader is gone by the time the spool
  // is.
  ZipReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(spool->Name(), error)) << error;
  ASSERT_EQ(reader.Entries().size(), 1u);
  Bytes bytes;
  EXPECT_TRUE(reader.Read(reader.Entries()[0], 100, bytes, error)) << error;
  EXPECT_EQ(bytes, mirelle::testing::TextBytes("image/openraster"));
}

TEST(CliWindowsSpoolTest, AKilledRunLeavesNoSpool) {
  // mirelle.exe info - on a pipe that never ends, killed while it copies.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  // The child must not inherit the write end. This process alone then decides when the child's
  // input ends.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  // The output goes to NUL, so there is no second pipe to drain while the child runs.
  HANDLE nowhere = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE,
                               &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = nowhere;
  startup.hStdError = nowhere;
  const fs::path program =
      fs::u8path(ProgramFileName()).parent_path() / "mirelle.exe";
  std::wstring line = L"\"" + program.wstring() + L"\" info -";
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     nullptr, &startup, &process);
  // The child has handles of its own by now. With ours closed, a write to the pipe fails if the
  // child dies early, instead of blocking with nobody left to read.
  CloseHandle(readEnd);
  CloseHandle(nowhere);
  ASSERT_TRUE(started) << GetLastError();
  const Bytes sample = mirelle::testing::ReadBytes(fs::u8path(SamplePath));
  DWORD put = 0;
  EXPECT_TRUE(
      WriteFile(writeEnd, sample.data(), DWORD(sample.size()), &put, nullptr));

  const DWORD id = process.dwProcessId;
  // The write end is still open, so the child sees no end of input and is still copying when its
  // spool turns up.
  EXPECT_TRUE(Eventually([&] { return !SpoolsOf(id).empty(); }, 60))
      << "the run made no spool";
  // A terminated process runs no destructors, so the spool can only go by the system closing its
  // handles.
  TerminateProcess(process.hProcess, 9);
  // TerminateProcess returns without waiting for the process to end, hence the wait.
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Closed only after the kill: earlier, the child would have met the end of its input and could
  // have finished in the normal way.
  CloseHandle(writeEnd);
  // Polled, with ten seconds allowed for the name to leave the folder.
  EXPECT_TRUE(Eventually([&] { return SpoolsOf(id).empty(); }, 10))
      << SpoolsOf(id).front();
}

}  // namespace

#endif  // _WIN32
