// What the editor lends the module for one request, as the stages receive
// it: the suites (the buffer suite above all) and the recorder of the
// request's message. The ModuleState of entry/ owns one Host; every stage
// below entry/ gets it (or its suites) as an argument.
#pragma once

#include <string>

#include "host/SuiteRegistry.h"

namespace mirelle {

// The message of the current request: the first one recorded wins; the
// request boundary clears it at the start of every request and delivers it.
class MessageRecorder {
 public:
  void Record(const char* message) {
    if (text.empty()) text = message;
  }
  bool Empty() const { return text.empty(); }
  void Clear() { text.clear(); }

  std::string text;
};

struct Host {
  SuiteRegistry suites;
  MessageRecorder messages;
};

}  // namespace mirelle
