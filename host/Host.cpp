/*
 * Keeps one pointer to the host in use, which nested scopes set and put back; the free functions
 * reach messages and suites through it.
 */
#include "host/Host.h"

namespace mirelle {
namespace {

Host* current = nullptr;

}  // namespace

CurrentHostScope::CurrentHostScope(Host& host) : m_previous(current) {
  current = &host;
}

CurrentHostScope::~CurrentHostScope() { current = m_previous; }

Host& CurrentHost() {
  // Without an open scope the lookup throws instead of returning.
  if (current == nullptr) throw SuiteFailure{NoSuiteAccess};
  return *current;
}

void RecordError(const char* message) {
  CurrentHost().messages.Record(message);
}

void DisposeBuffer(void* block) {
  // Null returns before the lookup, so it needs no current host.
  if (block == nullptr) return;
  CurrentHost().suites.DisposeBuffer(block);
}

const ActionControlSuite& ActionControl() {
  return CurrentHost().suites.ActionControl();
}

}  // namespace mirelle
