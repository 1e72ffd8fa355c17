#include "entry/ModuleState.h"

#include "platform/Platform.h"

namespace mirelle {

ModuleState::ModuleState() { moduleHandle = platform::ModuleHandleAtLoad(); }

// The suites go with the host; the document, when a sequence never
// finished, stays with the process as it always has.
ModuleState::~ModuleState() = default;

ModuleState& LoadedModule() {
  static ModuleState state;
  return state;
}

}  // namespace mirelle
