#include "editor/Editor.h"

#ifdef _WIN32
#include <windows.h>

#include "editor/Utf16Names.h"
#else
#include "entry/PluginMain.h"
#endif

namespace mirelle::editor {

#ifdef _WIN32
PluginEntry LoadModule(const std::string& path) {
  std::string where = path;
  if (where.empty()) {
    where = ProgramFileName();
    const size_t slash = where.find_last_of("\\/");
    where = (slash == std::string::npos ? std::string()
                                        : where.substr(0, slash + 1)) +
            "MirelleFormat.dll";
  }
  HMODULE module = LoadLibraryW(WideName(where).c_str());
  if (module == nullptr) return nullptr;
  return reinterpret_cast<PluginEntry>(
      reinterpret_cast<void*>(GetProcAddress(module, "PluginMain")));
}
#else
PluginEntry LoadModule(const std::string& /*path*/) { return &PluginMain; }
#endif

}  // namespace mirelle::editor
