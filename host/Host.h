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

// ---- The request's host for code that is not handed it ----------------
//
// document/Description.cpp (the description parser, rewritten by the XML
// work of issue 10 item 5) still calls the four functions below without a
// Host argument. They reach the Host of the request in progress, which the
// request boundary of entry/ (and a test's own scope) makes current for the
// time of the request. Every other stage is handed its Host.

// Makes `host` the request's host until destroyed (then the earlier one).
class CurrentHostScope {
 public:
  explicit CurrentHostScope(Host& host);
  ~CurrentHostScope();
  CurrentHostScope(const CurrentHostScope&) = delete;
  CurrentHostScope& operator=(const CurrentHostScope&) = delete;

 private:
  Host* m_previous;
};

// The request's host; throws SuiteFailure{NoSuiteAccess} outside a request.
Host& CurrentHost();

void RecordError(const char* message);
void DisposeBuffer(void* block);
const ActionControlSuite& ActionControl();

}  // namespace mirelle
