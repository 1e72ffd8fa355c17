// mirelle.exe as Windows sees it: its version resource (the DLL's version),
// its application manifest, its large address space, what it says without
// MirelleFormat.dll beside it, and the output file it writes (marked for
// deletion until it is put in place, written through a link).
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/Utf16Names.h"
#include "tests/support/TestFolder.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/files/OutputFile.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::editor::NarrowName;
using mirelle::editor::ProgramFileName;
using mirelle::editor::WideName;

namespace {

// The test program sits in bin/ beside mirelle.exe and the DLL.
fs::path BinFile(const char* name) {
  return fs::u8path(ProgramFileName()).parent_path() / name;
}

// Gives the four-part version as text, or an empty string when the file has no version resource or
// it cannot be read. Two files without one would therefore compare equal, so a caller has to check
// for the empty string before comparing.
std::string FileVersion(const fs::path& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW points `fixed` into `block` instead of copying, so the fields have to be read
  // while `block` is alive.
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed),
                      &length) ||
      fixed == nullptr) {
    return "";
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}

struct ProgramRun {
  // Stays at this value when the pipe or the process could not be created.
  DWORD status = DWORD(-1);
  std::string output;  // standard output and standard error together
};

// Runs `program` with `arguments` in `folder` and waits for it.
ProgramRun RunProgram(const fs::path& program, const std::wstring& arguments,
                      const fs::path& folder) {
  ProgramRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
  // CreatePipe made both ends inheritable. The child needs the write end only, so the read end is
  // taken out of what it inherits.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  // With no application name given, the first token of the line picks the program, so the path is
  // quoted in case it holds spaces. CreateProcessW may write into this buffer, which is why it is
  // a string of our own and not a literal.
  std::wstring line = L"\"" + program.wstring() + L"\" " + arguments;
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                     folder.c_str(), &startup, &process);
  // Has to come before the reading: ReadFile reports the end of the pipe only once every write
  // handle is closed, and with this one open the loop below would wait forever.
  CloseHandle(writeEnd);
  if (started) {
    char chunk[4096];
    DWORD got = 0;
    // The output is drained before the wait. A child that fills the pipe blocks until someone
    // reads, so waiting first could stall both sides.
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      run.output.append(chunk, got);
    }
    // A program still running after the 60 seconds gives STILL_ACTIVE (259) as its status, which
    // the callers' comparisons then report.
    WaitForSingleObject(process.hProcess, 60000);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return run;
}

class CliWindowsProgramTest : public mirelle::testing::FolderTest {
 protected:
  CliWindowsProgramTest() : FolderTest("mirelle-exe") {}
};

TEST_F(CliWindowsProgramTest, TheProgramCarriesTheModulesVersionAndAManifest) {
  const fs::path program = BinFile("mirelle.exe");
  // Checked for being empty first, since two missing versions would also be equal.
  const std::string version = FileVersion(program);
  EXPECT_FALSE(version.empty());
  EXPECT_EQ(version, FileVersion(BinFile("MirelleFormat.dll")));

  // Loaded as data, the image gives access to its resources without running its code or resolving
  // its imports.
  HMODULE image =
      LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(image, nullptr);
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* bytes =
      static_cast<const char*>(LockResource(LoadResource(image, found)));
  // The resource has no terminating zero, so its length is passed along. The copy is made before
  // FreeLibrary, which ends the life of `bytes`.
  const std::string manifest(bytes, SizeofResource(image, found));
  FreeLibrary(image);
  // The opening and the closing half of a setting are looked for apart, so that attributes such as
  // a namespace may stand between them.
  for (const char* wanted :
       {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // Windows 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
        "<activeCodePage", ">UTF-8</activeCodePage>", "<longPathAware",
        ">true</longPathAware>", "asInvoker"}) {
    EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
  }

  // The PE header: large-address-aware.
  std::ifstream in(program, std::ios::binary);
  std::vector<char> head(4096);
  in.read(head.data(), std::streamsize(head.size()));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(head.data());
  // The offset comes from the file itself. It is checked against the bytes read before a pointer
  // is formed from it.
  ASSERT_LT(size_t(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS32), head.size());
  // The 32-bit layout serves for a 64-bit program too, as the signature and the file header come
  // first in both and nothing after them is read.
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS32*>(head.data() + dos->e_lfanew);
  EXPECT_NE(nt->FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0);
}

TEST_F(CliWindowsProgramTest, WithoutTheModuleTheProgramSaysSo) {
  // mirelle.exe alone in a folder of its own.
  const fs::path alone = fs::u8path(Path("alone")) / "mirelle.exe";
  fs::create_directories(alone.parent_path());
  fs::copy_file(BinFile("mirelle.exe"), alone);
  const std::string missing = "MirelleFormat.dll not found next to mirelle.exe";
  const fs::path sample =
      fs::u8path(MIRELLE_SOURCE_DIR "/examples/sample.mirl");
  // Even --version, which names no file, has to give the message and the refusal status.
  for (const std::wstring& arguments :
       {std::wstring(L"--version"),
        L"flatten \"" + sample.wstring() + L"\" flat.png",
        L"open \"" + sample.wstring() + L"\"", std::wstring(L"demo d.mirl")}) {
    SCOPED_TRACE(NarrowName(arguments));
    const ProgramRun run = RunProgram(alone, arguments, alone.parent_path());
    EXPECT_EQ(run.status, DWORD(ExitRefused)) << run.output;
    EXPECT_NE(run.output.find(missing), std::string::npos) << run.output;
  }
  // Both output names are relative and the program ran in this folder, so this is where they would
  // have appeared.
  EXPECT_FALSE(fs::exists(alone.parent_path() / "flat.png"));
  EXPECT_FALSE(fs::exists(alone.parent_path() / "d.mirl"));
}

TEST_F(CliWindowsProgramTest, ArgumentsInEveryScriptReachTheFiles) {
  // Typed names: UTF-16 on the command line, whatever the ANSI code page.
  const fs::path sample =
      fs::u8path(MIRELLE_SOURCE_DIR "/examples/sample.mirl");
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.mirl";  // 日本
  // The literal is split because a hex escape takes every hex digit that follows: the "be" of
  // "ber" would become part of \x9C.
  const std::string umlaut =
      "\xC3\x9C"
      "ber.mirl";  // Über
  for (const std::string& name : {japanese, umlaut}) {
    SCOPED_TRACE(name);
    fs::copy_file(sample, folder_ / fs::u8path(name));
    const ProgramRun info = RunProgram(
        BinFile("mirelle.exe"), L"info \"" + WideName(name) + L"\"", folder_);
    // rfind with position 0 matches at the start only, so the name has to open the output. 2748 is
    // the size of sample.mirl, and changing that file means changing the number here.
    EXPECT_EQ(info.status, DWORD(ExitSuccess)) << info.output;
    // Standard output is a pipe: UTF-8.
    EXPECT_EQ(info.output.rfind(name + " (2748 bytes)", 0), 0u) << info.output;
  }
  const std::string folder = "Ordner \xC3\xA9";
  fs::create_directories(folder_ / fs::u8path(folder));
  // Relative targets, one inside a folder and one beside it. They resolve against the program's
  // working folder, which is `folder_`.
  for (const std::string& target :
       {folder + "/a.png", std::string("Bild \xC3\xA9.png")}) {
    SCOPED_TRACE(target);
    const ProgramRun flat = RunProgram(
        BinFile("mirelle.exe"),
        L"flatten \"" + sample.wstring() + L"\" \"" + WideName(target) + L"\"",
        folder_);
    EXPECT_EQ(flat.status, DWORD(ExitSuccess)) << flat.output;
    EXPECT_TRUE(fs::exists(folder_ / fs::u8path(target)));
    EXPECT_NE(flat.output.find("wrote " + target), std::string::npos)
        << flat.output;
  }
  // The folder already holds a.png from the loop above. The four names are all that it holds
  // afterwards, not just what the export wrote.
  const ProgramRun exported =
      RunProgram(BinFile("mirelle.exe"),
                 L"export \"" + sample.wstring() + L"\" \"" + WideName(folder) +
                     L"\" --force",
                 folder_);
  EXPECT_EQ(exported.status, DWORD(ExitSuccess)) << exported.output;
  EXPECT_EQ(Names(folder_ / fs::u8path(folder)).size(), 4u);
}

TEST_F(CliWindowsProgramTest, TheFileBeingWrittenGoesWithItsHandle) {
  const std::string target = Path("out \xC3\xA9.bin");
  OutputFile file;
  std::string error;
  ASSERT_EQ(file.Open(target, false, error), WriteStatus::Written) << error;
  ASSERT_TRUE(file.Write("abc", 3, error)) << error;
  // Marked for deletion: no other open reaches it, and the system removes
  // it when the handle closes, as when the process is killed.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    // This opener shares reading, writing and deletion, so its own share mode is not what makes it
    // fail.
    HANDLE other =
        CreateFileW(entry.path().c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << entry.path().u8string();
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
  }
  // Closing the handle directly goes round the clean-up of OutputFile, so the file can only have
  // been removed by the system.
  CloseHandle(static_cast<HANDLE>(file.Handle()));  // as a killed run's
  EXPECT_EQ(Entries(), 0u);
  file.Discard();
}

TEST_F(CliWindowsProgramTest, AnOutputThroughALinkReachesTheLinkedFile) {
  const fs::path real = fs::u8path(Path("real \xC3\xA9.png"));
  const fs::path link = fs::u8path(Path("link.png"));
  // The stream is a temporary: it is closed at the end of this statement, so "old" is on the disk
  // before the link is made.
  std::ofstream(real) << "old";
  // Windows grants symbolic links only to some accounts and settings, so a refusal skips the test
  // instead of failing it.
  if (!CreateSymbolicLinkW(link.c_str(), real.c_str(), 0)) {
    GTEST_SKIP() << "no symbolic links here (" << GetLastError() << ")";
  }
  // Wine makes links whose target its own calls cannot reach.
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !fs::is_symlink(link)) {
    GTEST_SKIP() << "the system's symbolic links cannot be followed here";
  }
  std::string error;
  ASSERT_EQ(WriteFileAtomically(link.u8string(), {'n', 'e', 'w'}, true, error),
            WriteStatus::Written)
      << error;
  // Both checks are needed. Putting a new file in place of the link would leave no link here and
  // "old" in the real file.
  EXPECT_TRUE(fs::is_symlink(link));
  std::ifstream in(real);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "new");
}

}  // namespace

#endif  // _WIN32
