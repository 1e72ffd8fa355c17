// File names are UTF-8 inside the tool on every system. On Windows a
// std::filesystem::path made from a narrow string would take it in the ANSI
// code page, so every name reaches the system through these.
#pragma once

#include <filesystem>
#include <string>

namespace mirelle::tool {

std::filesystem::path PathFromUtf8(const std::string& name);
std::string Utf8FromPath(const std::filesystem::path& path);

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
#endif

}  // namespace mirelle::tool
