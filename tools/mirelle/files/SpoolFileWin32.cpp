#ifdef _WIN32

#include <windows.h>

#include <random>

#include "tools/mirelle/files/SpoolFile.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/files/WindowsReason.h"

namespace mirelle::tool {
InputKind InputKindOf(const std::string& path, std::string& reason) {
  const DWORD attributes = GetFileAttributesW(WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                 ? "No such file or directory"
                 : WindowsReason(error);
    return InputKind::Unreadable;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    reason = "it is a directory";
    return InputKind::Unreadable;
  }
  return InputKind::Regular;
}

SpoolFile::SpoolFile() {
  wchar_t folder[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, folder);
  std::random_device device;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS;
       ++attempt) {
    m_name = Utf8FromWide(folder) + ".mirelle-" + std::to_string(device()) +
             "-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Held open until the SpoolFile goes: the system deletes the file when
    // the last handle closes, however the process ends. Readers open it
    // again by name, sharing writing and deletion (InputStream.h).
    m_handle = CreateFileW(
        WideFromUtf8(m_name).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
        nullptr);
    error = m_handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  if (m_handle == INVALID_HANDLE_VALUE) {
    m_handle = nullptr;
    m_name.clear();
    m_failure = "cannot make a temporary file: " + WindowsReason(error);
  }
}

SpoolFile::~SpoolFile() {
  if (m_handle != nullptr) CloseHandle(m_handle);
}

bool SpoolFile::IsOpen() const { return !m_name.empty(); }

bool SpoolFile::Write(const char* data, size_t size, std::string& error) {
  DWORD put = 0;
  if (!WriteFile(m_handle, data, DWORD(size), &put, nullptr) || put != size) {
    error = "cannot keep a temporary copy: " + WindowsReason(GetLastError());
    return false;
  }
  return true;
}

// The handle stays open: closing it would delete the file.
bool SpoolFile::Finish(std::string&) { return true; }

}  // namespace mirelle::tool

#endif  // _WIN32
