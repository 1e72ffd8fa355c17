// The module-global state kept between calls of PluginMain: one per loaded
// module, owned by the entry point, which hands each stage the parts it
// uses (the call block's file, the Document, the host's suites and message
// recorder, the call block's fields).
#pragma once

#include <cstdint>

#include "host/Host.h"
#include "host/HostCallBlock.h"

namespace mirelle {

struct Document;

struct ModuleState {
  HostCallBlock* callBlock = nullptr;
  Host host;  // suites (with the call block's suite access) and the message
  Document* document = nullptr;
  void* profileData = nullptr;
  int32_t profileSize = 0;
  void* moduleHandle = nullptr;

  ModuleState();
  ~ModuleState();  // releases held suites, as at unload
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;
};

// The loaded module's one ModuleState (constructed on first use, destroyed
// at unload). Only the library entry points (PluginMain, DllMain) fetch it,
// and the tests of what PluginMain keeps between calls; everything else is
// handed it or its parts.
ModuleState& LoadedModule();

}  // namespace mirelle
