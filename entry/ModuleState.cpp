#include "entry/ModuleState.h"

#include "platform/Platform.h"

namespace mirelle {

ModuleState::ModuleState() {
  struct Known {
    SuiteIndex index;
    const char* name;
    int32_t version;
  };
  const Known known[] = {
      {SuiteBuffer, BufferSuiteName, 1},
      {SuiteHandle, HandleSuiteName, 2},
      {SuiteColorSpace, ColorSpaceSuiteName, 1},
      {SuiteActionControl, ActionControlSuiteName, 3},
  };
  for (const Known& k : known) {
    suites[k.index].name = k.name;
    suites[k.index].version = k.version;
  }
  moduleHandle = platform::ModuleHandleAtLoad();
}

ModuleState::~ModuleState() { ReleaseSuites(*this); }

ModuleState& State() {
  // Constructed on first use, so that the suite names (constants of another
  // file) are ready; destroyed at unload.
  static ModuleState state;
  return state;
}

void RecordError(const char* message) {
  std::string& text = State().errorText;
  if (text.empty()) text = message;
}

}  // namespace mirelle
