// For unit tests that call the module's parts directly: a Host of the
// test's own (never the loaded module's ModuleState) on our editor's suites,
// with the editor's call block and its file; at the end the suites are
// released, as the finishing requests do.
#pragma once

#include <string>

#include "document/FileIo.h"
#include "editor/Editor.h"
#include "host/Host.h"
#include "host/SuiteRegistry.h"

namespace mirelle::testing {

class DirectModuleScope {
 public:
  explicit DirectModuleScope(editor::Editor& editor) : m_editor(editor) {
    host.suites.access = editor.Block().suiteAccess;
  }
  ~DirectModuleScope() {
    host.suites.ReleaseAll();
    host.suites.access = nullptr;
  }
  DirectModuleScope(const DirectModuleScope&) = delete;
  DirectModuleScope& operator=(const DirectModuleScope&) = delete;

  HostCallBlock& Block() { return m_editor.Block(); }
  // The file of the call block as it is now.
  CallFile File() { return CallFile::Of(m_editor.Block()); }
  SuiteRegistry& Suites() { return host.suites; }
  MessageRecorder& Messages() { return host.messages; }

  // The message recorded since the last call of this (then cleared), as
  // PluginMain clears it at every request.
  std::string TakeMessage() {
    std::string text = host.messages.text;
    host.messages.Clear();
    return text;
  }

  Host host;

 private:
  editor::Editor& m_editor;
};

}  // namespace mirelle::testing
