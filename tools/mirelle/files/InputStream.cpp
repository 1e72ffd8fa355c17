#include "tools/mirelle/files/InputStream.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#endif

#include "tools/mirelle/files/Utf8Path.h"

namespace mirelle::tool {

#ifdef _WIN32
namespace {

// errno for the reasons a reader's message tells apart, as _wfopen sets it.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

// A C runtime descriptor of the file, opened sharing reading, writing and
// deletion; -1 with errno set when it cannot be opened.
int OpenDescriptor(const std::string& name) {
  HANDLE file =
      CreateFileW(WideFromUtf8(name).c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const int descriptor = _open_osfhandle(intptr_t(file), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) CloseHandle(file);
  return descriptor;
}

}  // namespace

std::FILE* OpenForReading(const std::string& name) {
  const int descriptor = OpenDescriptor(name);
  if (descriptor < 0) return nullptr;
  std::FILE* file = _fdopen(descriptor, "rb");
  if (file == nullptr) _close(descriptor);
  return file;
}

InputStream::InputStream(const std::string& name, std::ios::openmode mode)
    : std::istream(nullptr) {
  const int descriptor = OpenDescriptor(name);
  if (descriptor >= 0) {
    // The buffer closes the descriptor when it goes.
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(
        descriptor, mode | std::ios::in);
    if (!m_buffer->is_open()) {
      m_buffer.reset();
      _close(descriptor);
    }
  }
  if (m_buffer == nullptr) {
    setstate(std::ios::failbit);
    return;
  }
  rdbuf(m_buffer.get());
  if ((mode & std::ios::ate) &&
      m_buffer->pubseekoff(0, std::ios::end, std::ios::in) ==
          std::streampos(-1)) {
    setstate(std::ios::failbit);
  }
}
#else
std::FILE* OpenForReading(const std::string& name) {
  return std::fopen(name.c_str(), "rb");
}

InputStream::InputStream(const std::string& name, std::ios::openmode mode)
    : std::istream(nullptr) {
  // As std::ifstream opens.
  init(&m_buffer);
  if (m_buffer.open(PathFromUtf8(name), mode | std::ios::in) == nullptr) {
    setstate(std::ios::failbit);
  }
}
#endif

}  // namespace mirelle::tool
