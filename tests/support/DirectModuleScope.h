// For unit tests that call the module's parts directly: makes our editor's
// call block and suites the module's current ones, and at the end releases
// the suites and forgets the call block, as the finishing requests do.
#pragma once

#include "editor/Editor.h"
#include "entry/ModuleState.h"
#include "host/SuiteHolder.h"

namespace mirelle::testing {

class DirectModuleScope {
 public:
  explicit DirectModuleScope(editor::Editor& editor) {
    ModuleState& state = State();
    state.callBlock = &editor.Block();
    state.suiteAccess = editor.Block().suiteAccess;
    state.errorText.clear();
  }
  ~DirectModuleScope() {
    ReleaseAllSuites();
    ModuleState& state = State();
    state.callBlock = nullptr;
    state.suiteAccess = nullptr;
    state.errorText.clear();
  }
  DirectModuleScope(const DirectModuleScope&) = delete;
  DirectModuleScope& operator=(const DirectModuleScope&) = delete;

  // The message recorded since the last call of this (then cleared), as
  // PluginMain clears it at every request.
  static std::string TakeMessage() {
    std::string text = State().errorText;
    State().errorText.clear();
    return text;
  }
};

}  // namespace mirelle::testing
