/*
 * Loads the module once and keeps one editor around its entry point, together with the blend keys
 * that editor hands out. A failed load leaves the editor pointer null, so Loaded() has to be
 * checked before Editor() is dereferenced.
 */
#include "tools/mirelle/sequences/ModuleSession.h"

#include "tools/mirelle/sequences/DocumentReading.h"
#include "tools/mirelle/sequences/HeapPolicy.h"

#ifdef _WIN32
#include <windows.h>

#include "editor/Utf16Names.h"
#endif

namespace mirelle::tool {

ModuleSession::ModuleSession() {
  KeepFreedPixelBuffers();
  const editor::PluginEntry entry = editor::LoadModule();
  if (entry == nullptr) return;
  editor_ = std::make_unique<editor::Editor>(entry);
  // The keys the module will meet for linear dodge and subtract.
  keys_ = EditorBlendKeys(*editor_);
}

std::string ModuleSession::ModulePath() { return editor::DefaultModulePath(); }

#ifdef _WIN32
bool ModuleSession::ModuleMissing() {
  const DWORD attributes =
      GetFileAttributesW(editor::WideName(ModulePath()).c_str());
  // A directory of that name counts as missing too, since it cannot be loaded as a module.
  return attributes == INVALID_FILE_ATTRIBUTES ||
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#else
bool ModuleSession::ModuleMissing() { return false; }
#endif

std::string ModuleSession::LoadFailure() {
#ifdef _WIN32
  if (ModuleMissing()) {
    const std::string program = editor::ProgramFileName();
    // Either separator ends the folder part: "C:\tools\mirelle.exe" is shown as "mirelle.exe".
    const size_t slash = program.find_last_of("\\/");
    return "MirelleFormat.dll not found next to " +
           (slash == std::string::npos ? program : program.substr(slash + 1));
  }
#endif
  return "cannot load MirelleFormat.dll (it belongs next to the program) or "
         "find its PluginMain";
}

}  // namespace mirelle::tool
