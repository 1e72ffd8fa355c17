#include "tools/mirelle/sequences/ModuleSession.h"

#include "tools/mirelle/sequences/DocumentReading.h"
#include "tools/mirelle/sequences/HeapPolicy.h"

namespace mirelle::tool {

ModuleSession::ModuleSession() {
  KeepFreedPixelBuffers();
  const editor::PluginEntry entry = editor::LoadModule();
  if (entry == nullptr) return;
  editor_ = std::make_unique<editor::Editor>(entry);
  // The keys the module will meet for linear dodge and subtract.
  keys_ = EditorBlendKeys(*editor_);
}

std::string ModuleSession::LoadFailure() {
  return "cannot load MirelleFormat.dll (it belongs next to the program) or "
         "find its PluginMain";
}

}  // namespace mirelle::tool
