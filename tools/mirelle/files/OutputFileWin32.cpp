// OutputFile on Windows: a file made with CREATE_NEW under a random name in
// the target's folder, placed with MoveFileEx (replacing only with --force).
// The file is marked for deletion while it is written, so that a run killed
// at any moment leaves nothing: the system deletes it when the process's
// handles close. The mark is taken off just before it is put in place. Every
// name goes to the system as UTF-16.
#ifdef _WIN32

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>

#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/files/WindowsReason.h"

namespace fs = std::filesystem;

namespace mirelle::tool {
namespace {

std::string RandomTemporaryName() {
  std::random_device device;
  const unsigned long long value =
      (static_cast<unsigned long long>(device()) << 32) ^ device() ^
      (static_cast<unsigned long long>(GetCurrentProcessId()) << 16) ^
      GetTickCount();
  char name[40];
  std::snprintf(name, sizeof name, ".mirelle-%016llx.tmp", value);
  return name;
}

// Marks the open file for deletion when its handles close, or takes the
// mark off; false when the system cannot (the file is then deleted by name
// on the way out, as before).
bool MarkForDeletion(HANDLE file, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// The file a link (a reparse point) leads to, "" when none can be had.
std::wstring LinkedFile(const std::wstring& link, DWORD& failure) {
  HANDLE file = CreateFileW(
      link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = GetLastError();
    return L"";
  }
  std::wstring name(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(file, name.data(), DWORD(name.size()), 0);
  if (length >= name.size()) {
    name.resize(length + 1);
    length =
        GetFinalPathNameByHandleW(file, name.data(), DWORD(name.size()), 0);
  }
  failure = length == 0 ? GetLastError() : 0;
  CloseHandle(file);
  name.resize(length < name.size() ? length : 0);
  return name;
}

// Where the bytes of `path` go: `path`, or the file a link names (written
// through, as cp does). False with the reason when a link leads nowhere.
bool ResolveTarget(const std::string& path, std::string& target,
                   std::string& error) {
  target = path;
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  DWORD failure = 0;
  const std::wstring linked = LinkedFile(WideFromUtf8(path), failure);
  if (linked.empty()) {
    error = CannotWrite(
        path, failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND
                  ? "it is a link to a missing file"
                  : WindowsReason(failure));
    return false;
  }
  target = Utf8FromWide(linked);
  return true;
}

std::wstring InFolder(const std::string& folder, const std::string& name) {
  return (PathFromUtf8(folder) / PathFromUtf8(name)).wstring();
}

// Whether `path` names a device rather than a file: a reserved name (NUL,
// CON, COM1, ...) in any folder and with any extension, or a name in the
// device namespace (\\.\ or \\?\ followed by a device).
bool NamesDevice(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  std::string stem = Utf8FromPath(PathFromUtf8(path).filename());
  stem = stem.substr(0, stem.find('.'));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == ':')) {
    stem.pop_back();
  }
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const devices[] = {"CON", "PRN",    "AUX",
                                        "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : devices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 &&
         (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
         std::isdigit(static_cast<unsigned char>(stem[3]));
}

}  // namespace

WriteStatus CheckOutputTarget(const std::string& path, bool overwrite,
                              std::string& error, LinkPolicy links) {
  if (path == StandardOutputName) return WriteStatus::Written;
  if (NamesDevice(path)) {
    error = CannotWrite(path,
                        "it names a device, not a regular file (- writes to "
                        "standard output)");
    return WriteStatus::Failed;
  }
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return WriteStatus::Written;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    error = CannotWrite(path, "it is a directory");
    return WriteStatus::Failed;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
      links == LinkPolicy::Refuse) {
    error = CannotWrite(path,
                        "it is a link, and a name the tool made is never "
                        "written through a link");
    return WriteStatus::Failed;
  }
  if (!overwrite) {
    error = ExistsText(path);
    return WriteStatus::Exists;
  }
  return WriteStatus::Written;
}

OutputFile::~OutputFile() { Discard(); }

EditorHandle OutputFile::Handle() const { return m_handle; }

WriteStatus OutputFile::Open(const std::string& path, bool overwrite,
                             std::string& error, LinkPolicy links) {
  Discard();
  m_path = path;
  m_overwrite = overwrite;
  const WriteStatus checked = CheckOutputTarget(path, overwrite, error, links);
  if (checked != WriteStatus::Written) return checked;
  std::string resolved;
  if (!ResolveTarget(path, resolved, error)) return WriteStatus::Failed;
  const fs::path target = PathFromUtf8(resolved);
  m_name = Utf8FromPath(target.filename());
  m_folder = target.has_parent_path() ? Utf8FromPath(target.parent_path())
                                      : std::string(".");
  m_handle = INVALID_HANDLE_VALUE;
  DWORD failure = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && m_handle == INVALID_HANDLE_VALUE &&
                        failure == ERROR_FILE_EXISTS;
       ++attempt) {
    m_temporaryName = RandomTemporaryName();
    m_handle = CreateFileW(InFolder(m_folder, m_temporaryName).c_str(),
                           GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) failure = GetLastError();
  }
  if (m_handle != INVALID_HANDLE_VALUE) {
    m_marked = MarkForDeletion(m_handle, true);
  }
  if (m_handle == INVALID_HANDLE_VALUE) {
    m_handle = nullptr;
    m_temporaryName.clear();
    error = CannotWrite(path, WindowsReason(failure));
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
    DWORD put = 0;
    if (!WriteFile(m_handle, bytes, chunk, &put, nullptr) || put == 0) {
      error = CannotWrite(m_path, WindowsReason(GetLastError()));
      return false;
    }
    bytes += put;
    size -= put;
  }
  return true;
}

std::string OutputFile::WhyUnwritable(int64_t bytes) {
  static const char zeros[1 << 16] = {};
  if (SetFilePointer(m_handle, 0, nullptr, FILE_END) ==
          INVALID_SET_FILE_POINTER &&
      GetLastError() != NO_ERROR) {
    return WindowsReason(GetLastError());
  }
  for (int64_t left = bytes; left > 0;) {
    const DWORD part =
        left < int64_t(sizeof zeros) ? DWORD(left) : DWORD(sizeof zeros);
    DWORD put = 0;
    if (!WriteFile(m_handle, zeros, part, &put, nullptr) || put == 0) {
      return WindowsReason(GetLastError());
    }
    left -= put;
  }
  return "";
}

WriteStatus OutputFile::OpenForStream(std::ostream& out, std::string& error) {
  Discard();
  m_path = StandardOutputName;
  m_stream = &out;
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  DWORD failure = ERROR_FILE_EXISTS;
  m_handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && m_handle == INVALID_HANDLE_VALUE &&
                        failure == ERROR_FILE_EXISTS;
       ++attempt) {
    const std::wstring name =
        std::wstring(folder) + WideFromUtf8(RandomTemporaryName());
    m_handle = CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) failure = GetLastError();
  }
  if (m_handle == INVALID_HANDLE_VALUE) {
    m_handle = nullptr;
    error = "cannot make a temporary file: " + WindowsReason(failure);
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

bool OutputFile::Rewind(std::string& error) {
  if (SetFilePointer(m_handle, 0, nullptr, FILE_BEGIN) == 0) return true;
  error = "cannot read back the output: " + WindowsReason(GetLastError());
  return false;
}

long OutputFile::ReadSome(char* data, size_t size, std::string& error) {
  DWORD got = 0;
  if (!ReadFile(m_handle, data, DWORD(size), &got, nullptr)) {
    error = "cannot read back the output: " + WindowsReason(GetLastError());
    return -1;
  }
  return long(got);
}

WriteStatus OutputFile::Place(std::string& error) {
  if (m_stream != nullptr) return PlaceInStream(error);
  const std::wstring temporary = InFolder(m_folder, m_temporaryName);
  const std::wstring target = InFolder(m_folder, m_name);
  // Unmarked only now: a run killed before this leaves nothing.
  if (m_handle != nullptr && m_marked) {
    if (!MarkForDeletion(m_handle, false)) {
      error = CannotWrite(m_path, WindowsReason(GetLastError()));
      Discard();
      return WriteStatus::Failed;
    }
    m_marked = false;
  }
  if (m_handle != nullptr) CloseHandle(m_handle);
  m_handle = nullptr;
  WriteStatus status = WriteStatus::Written;
  if (MoveFileExW(temporary.c_str(), target.c_str(),
                  m_overwrite ? MOVEFILE_REPLACE_EXISTING : 0)) {
    m_temporaryName.clear();
  } else {
    const DWORD failure = GetLastError();
    const bool exists =
        failure == ERROR_ALREADY_EXISTS || failure == ERROR_FILE_EXISTS;
    error = exists && !m_overwrite
                ? ExistsText(m_path)
                : CannotWrite(m_path, WindowsReason(failure));
    status = exists && !m_overwrite ? WriteStatus::Exists : WriteStatus::Failed;
  }
  Discard();
  return status;
}

void OutputFile::Discard() {
  m_stream = nullptr;
  // A marked file goes with its handle.
  if (m_handle != nullptr) CloseHandle(m_handle);
  m_handle = nullptr;
  if (!m_temporaryName.empty() && !m_marked) {
    DeleteFileW(InFolder(m_folder, m_temporaryName).c_str());
  }
  m_temporaryName.clear();
  m_marked = false;
}

}  // namespace mirelle::tool

#endif  // _WIN32
