#include "tools/mirelle/files/Utf8Path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mirelle::tool {

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                         int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(),
                        length);
  }
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(
      CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                        narrow.data(), length, nullptr, nullptr);
  }
  return narrow;
}

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.wstring());
}

std::FILE* OpenFileUtf8(const std::string& name, const char* mode) {
  return _wfopen(WideFromUtf8(name).c_str(), WideFromUtf8(mode).c_str());
}
#else
std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

std::FILE* OpenFileUtf8(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}
#endif

}  // namespace mirelle::tool
