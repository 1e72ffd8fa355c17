/*
 * Wraps one open file as a movable owner whose closing also deletes the temporary file behind it,
 * if there is one. Each platform half supplies opening, position, closing and temporary names; the
 * moves, the destructor and the whole-file helpers are shared. Bytes in memory become an open file
 * through TemporaryPath, WriteNewFile and OpenForReading, after which the path is remembered for
 * deletion. A failed open throws nothing and shows only in IsOpen.
 */
#include "editor/EditorFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#ifdef _WIN32
#include <windows.h>

#include "editor/Utf16Names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mirelle::editor {
namespace {

// 64 random bits in hexadecimal: temporary names nobody can plant a link at
// in advance.
std::string RandomPart() {
  std::random_device device;
  // Two halves of eight digits and the terminator take 17 of the 24 characters.
  char text[24];
  std::snprintf(text, sizeof text, "%08x%08x", unsigned(device()),
                unsigned(device()));
  return text;
}

// Writes `bytes` to a file that must not exist yet (never through a link).
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace

#ifdef _WIN32

EditorHandle EditorFile::Invalid() { return INVALID_HANDLE_VALUE; }

EditorFile EditorFile::OpenForReading(const std::string& path) {
  EditorFile file;
  // Sharing writing and deletion too: a file held open for deletion on
  // close (a temporary copy of a stream) opens only so.
  file.handle_ =
      CreateFileW(WideName(path).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file;
}

EditorFile EditorFile::CreateForWriting(const std::string& path) {
  EditorFile file;
  // Share mode 0 keeps others from opening the file while this handle is open; CREATE_ALWAYS
  // empties a file already there.
  file.handle_ =
      CreateFileW(WideName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file;
}

int64_t EditorFile::Position() const {
  LARGE_INTEGER zero{}, at{};
  // Moving by zero from the current position reports the offset without changing it.
  if (!SetFilePointerEx(handle_, zero, &at, FILE_CURRENT)) return -1;
  return int64_t(at.QuadPart);
}

// Both fields are reset, so a second call, such as the destructor's after an explicit Close, does
// nothing.
void EditorFile::Close() {
  if (IsOpen()) CloseHandle(handle_);
  handle_ = Invalid();
  if (!removeOnClose_.empty()) DeleteFileW(WideName(removeOnClose_).c_str());
  removeOnClose_.clear();
}

std::string TemporaryPath(const std::string& suffix) {
  static std::atomic<int> counter{0};
  // The temporary folder is often in a user's folder of any name.
  wchar_t dir[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, dir);
  return NarrowName(dir) + "mirelle_" + std::to_string(GetCurrentProcessId()) +
         "_" + std::to_string(counter++) + "_" + RandomPart() + suffix;
}

namespace {
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  HANDLE file = CreateFileW(WideName(path).c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  // No bytes count as written without a call; otherwise a short write is a failure too.
  const bool written =
      bytes.empty() ||
      (WriteFile(file, bytes.data(), DWORD(bytes.size()), &put, nullptr) &&
       put == bytes.size());
  CloseHandle(file);
  return written;
}
}  // namespace
#else
EditorHandle EditorFile::Invalid() {
  // open returns -1 on failure, so a failed open equals this value without a further check. Null
  // would not do, as 0 is a valid descriptor.
  return reinterpret_cast<EditorHandle>(intptr_t(-1));
}

EditorFile EditorFile::OpenForReading(const std::string& path) {
  EditorFile file;
  file.handle_ = reinterpret_cast<EditorHandle>(
      intptr_t(open(path.c_str(), O_RDONLY | O_CLOEXEC)));
  return file;
}

EditorFile EditorFile::CreateForWriting(const std::string& path) {
  EditorFile file;
  file.handle_ = reinterpret_cast<EditorHandle>(intptr_t(
      open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)));
  return file;
}

int64_t EditorFile::Position() const {
  return int64_t(lseek(int(reinterpret_cast<intptr_t>(handle_)), 0, SEEK_CUR));
}

void EditorFile::Close() {
  if (IsOpen()) close(int(reinterpret_cast<intptr_t>(handle_)));
  handle_ = Invalid();
  if (!removeOnClose_.empty()) unlink(removeOnClose_.c_str());
  removeOnClose_.clear();
}

std::string TemporaryPath(const std::string& suffix) {
  static std::atomic<int> counter{0};
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. In process 812 the first call with ".mirl" gives
  // /tmp/mirelle_812_0_, 16 hex digits, then .mirl.
  return std::string(dir && *dir ? dir : "/tmp") + "/mirelle_" +
         std::to_string(getpid()) + "_" + std::to_string(counter++) + "_" +
         RandomPart() + suffix;
}

namespace {
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = open(
      path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take less than asked: if 4 of 10 bytes went out, the next round starts at byte 4
  // with 6 left. An error or zero ends the loop, leaving done short.
  while (done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += size_t(put);
  }
  // close stands first so that the descriptor is released even after a short write.
  return close(fd) == 0 && done == bytes.size();
}
}  // namespace
#endif

EditorFile EditorFile::FromBytes(const std::vector<uint8_t>& bytes) {
  const std::string path = TemporaryPath(".mirl");
  WriteNewFile(path, bytes);
  EditorFile file = OpenForReading(path);
  // From here the file on disk lives as long as this object, or the one it is moved into.
  file.removeOnClose_ = path;
  return file;
}

EditorFile::EditorFile(EditorFile&& other) noexcept
    : handle_(other.handle_), removeOnClose_(std::move(other.removeOnClose_)) {
  other.handle_ = Invalid();
  // A moved-from string may still hold text; left uncleared, the source's destructor could delete
  // the file the new owner uses.
  other.removeOnClose_.clear();
}

EditorFile& EditorFile::operator=(EditorFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed, and deleted if temporary, before its handle is overwritten.
    // On self-assignment this would destroy the very file to be kept, hence the test above.
    Close();
    handle_ = other.handle_;
    removeOnClose_ = std::move(other.removeOnClose_);
    other.handle_ = Invalid();
    other.removeOnClose_.clear();
  }
  return *this;
}

EditorFile::~EditorFile() { Close(); }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  // The path is taken as UTF-8. A file that cannot be opened gives an empty vector, just as an
  // empty file does.
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool WriteWholeFile(const std::string& path,
                    const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::u8path(path),
                    std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace mirelle::editor
