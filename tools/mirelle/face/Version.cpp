/*
 * Builds the one-line version text from the tool's build-time version and a bracketed note about
 * the format module. On Windows the note gives the reason the module did not load, or else the
 * number in its version resource; elsewhere it says the module is linked in.
 */
#include "tools/mirelle/face/Version.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>

#include "editor/Utf16Names.h"
#include "tools/mirelle/sequences/ModuleSession.h"
#endif

#ifndef MIRELLE_TOOL_VERSION
#error "MIRELLE_TOOL_VERSION is set by the build"
#endif

namespace mirelle::tool {
namespace {

#ifdef _WIN32
// The file version of MirelleFormat.dll next to the program, "" if none.
std::string ModuleFileVersion() {
  const std::wstring path = editor::WideName(ModuleSession::ModulePath());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return "";
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return "";
  // This will point into block, so block has to outlive the last read of it.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed),
                      &fixedSize) ||
      fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO)) {
    return "";
  }
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}
#endif

}  // namespace

std::string VersionText() {
  std::string text = "mirelle " MIRELLE_TOOL_VERSION;
#ifdef _WIN32
  // Tested first because ModuleFileVersion also returns "" for a file that is not there, which
  // would read as a missing resource.
  if (ModuleSession::ModuleMissing()) {
    return text + " (" + ModuleSession::LoadFailure() + ")";
  }
  const std::string module = ModuleFileVersion();
  text += module.empty() ? " (MirelleFormat.dll: no version resource)"
                         : " (MirelleFormat.dll " + module + ")";
#else
  text += " (module linked in)";
#endif
  return text;
}

}  // namespace mirelle::tool
