// The module loaded into our editor, as the Velder editor holds it: linked
// in natively, MirelleFormat.dll next to the program on Windows.
#pragma once

#include <memory>
#include <string>

#include "editor/Editor.h"
#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

class ModuleSession {
 public:
  ModuleSession();
  bool Loaded() const { return editor_ != nullptr; }
  // Why the module could not be loaded: "MirelleFormat.dll not found next
  // to mirelle.exe" when it is not there.
  static std::string LoadFailure();
  // The module's file next to the program ("" natively: it is linked in),
  // and whether it is missing there.
  static std::string ModulePath();
  static bool ModuleMissing();
  editor::Editor& Editor() { return *editor_; }
  const BlendKeys& Keys() const { return keys_; }

 private:
  std::unique_ptr<editor::Editor> editor_;
  BlendKeys keys_;
};

}  // namespace mirelle::tool
