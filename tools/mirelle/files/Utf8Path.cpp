/*
 * Converts names between UTF-8 strings, wide strings and std::filesystem::path. On Windows both
 * path functions go through the wide conversions; elsewhere the bytes are passed on without a
 * check that they are UTF-8.
 */
#include "tools/mirelle/files/Utf8Path.h"

#ifdef _WIN32
#include "editor/Utf16Names.h"
#endif

namespace mirelle::tool {

#ifdef _WIN32
// Our editor's conversions, which its own file calls use too.
std::wstring WideFromUtf8(const std::string& text) {
  return editor::WideName(text);
}

std::string Utf8FromWide(const std::wstring& text) {
  return editor::NarrowName(text);
}

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(WideFromUtf8(name));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return Utf8FromWide(path.wstring());
}

#else
std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(name);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  return path.string();
}

#endif

}  // namespace mirelle::tool
