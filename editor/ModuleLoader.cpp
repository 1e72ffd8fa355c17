/*
 * Finds the module's entry point, by name in a DLL on Windows and as the linked function
 * elsewhere, so that callers need no platform check.
 */
#include "editor/Editor.h"

#ifdef _WIN32
#include <windows.h>

#include "editor/Utf16Names.h"
#else
#include "entry/PluginMain.h"
#endif

namespace mirelle::editor {

#ifdef _WIN32
std::string DefaultModulePath() {
  const std::string program = ProgramFileName();
  // The separator is kept: for C:\bin\tool.exe it is at 6, so the first 7 characters stay.
  const size_t slash = program.find_last_of("\\/");
  return (slash == std::string::npos ? std::string()
                                     : program.substr(0, slash + 1)) +
         "MirelleFormat.dll";
}

PluginEntry LoadModule(const std::string& path) {
  const std::string where = path.empty() ? DefaultModulePath() : path;
  HMODULE module = LoadLibraryW(WideName(where).c_str());
  if (module == nullptr) return nullptr;
  // The library stays loaded, as the returned pointer leads into it.
  return reinterpret_cast<PluginEntry>(
      reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
}
#else
std::string DefaultModulePath() { return ""; }
PluginEntry LoadModule(const std::string& /*path*/) { return &PluginMain; }
#endif

}  // namespace mirelle::editor
