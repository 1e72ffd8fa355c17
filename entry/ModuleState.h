// The module-global state kept between calls of PluginMain.
#pragma once

#include <cstdint>
#include <string>

#include "host/HostCallBlock.h"
#include "host/SuiteHolder.h"

namespace mirelle {

struct Document;
class DialogObject;

struct ModuleState {
  HostCallBlock* callBlock = nullptr;
  SuiteAccessTable* suiteAccess = nullptr;
  Document* document = nullptr;
  void* profileData = nullptr;
  int32_t profileSize = 0;
  void* moduleHandle = nullptr;
  std::string errorText;
  DialogObject* dialogObject = nullptr;
  SuiteHolder suites[SuiteHolderCount];

  ModuleState();
  ~ModuleState();  // releases held suites, as at unload
};

ModuleState& State();

// Records `message` unless a message was already recorded during this call.
void RecordError(const char* message);

}  // namespace mirelle
