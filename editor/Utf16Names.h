// File names are UTF-8 in our editor and the tool; Windows takes them as
// UTF-16 (its narrow calls would read them in the ANSI code page).
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace mirelle::editor {

inline std::wstring WideName(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                         int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(),
                        length);
  }
  return wide;
}

inline std::string NarrowName(const std::wstring& text) {
  const int length = WideCharToMultiByte(
      CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()),
                        narrow.data(), length, nullptr, nullptr);
  }
  return narrow;
}

// The full UTF-8 name of this program's file, "" when it cannot be had.
inline std::string ProgramFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
    if (n == 0) return "";
    if (n < name.size()) {
      name.resize(n);
      return NarrowName(name);
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace mirelle::editor
#endif
