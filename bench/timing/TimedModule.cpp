/*
 * Slips timing wrappers between editor and module in both directions. TimedEntry remembers the
 * real entry and hands out TimedPluginMain, which swaps the call block's suite table for one whose
 * acquire function gives the module timed buffer functions. These charge their time to the
 * selector that TimedPluginMain noted before forwarding the request. All of this lives in unlocked
 * file-level state, so requests have to come one at a time.
 */
#include "bench/timing/TimedModule.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/SuiteTables.h"

namespace mirelle::bench {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TimedCalls timed;
editor::PluginEntry module = nullptr;
int16_t selectorUnderWay = 0;
const SuiteAccessTable* editorAccess = nullptr;
const BufferSuite* editorBuffers = nullptr;

// Selectors outside the table share slot 0: both -1 and 64 land there, as do buffer calls made
// between requests.
size_t Slot(int16_t selector) {
  return selector >= 0 && size_t(selector) < timed.seconds.size()
             ? size_t(selector)
             : 0;
}

// Time spent here during a request is also part of that request's `seconds`: 10 ms with 3 ms in
// buffer calls leaves 7 ms for the rest.
void* TimedAllocate(int32_t* size, int32_t minimumSize) {
  const Clock::time_point start = Clock::now();
  void* block = editorBuffers->allocateBuffer(size, minimumSize);
  timed.bufferSeconds[Slot(selectorUnderWay)] += SecondsSince(start);
  ++timed.bufferCalls;
  return block;
}

void TimedDispose(void** block) {
  const Clock::time_point start = Clock::now();
  editorBuffers->disposeBuffer(block);
  timed.bufferSeconds[Slot(selectorUnderWay)] += SecondsSince(start);
  ++timed.bufferCalls;
}

const BufferSuite timedBuffers = {TimedAllocate, TimedDispose};

// The editor's suites, but its buffer suite through the timed one (the
// editor serves a single table per suite, so one remembered is enough).
int32_t TimedAcquire(const char* name, int32_t version, const void** suite) {
  const int32_t status = editorAccess->acquireSuite(name, version, suite);
  if (status == 0 && *suite != nullptr &&
      std::strcmp(name, "Velder Buffer Suite for Plug-ins") == 0) {
    // Must be set before the module gets the timed table, whose functions use this pointer
    // unchecked.
    editorBuffers = static_cast<const BufferSuite*>(*suite);
    *suite = &timedBuffers;
  }
  return status;
}

int32_t TimedRelease(const char* name, int32_t version) {
  return editorAccess->releaseSuite(name, version);
}

SuiteAccessTable timedAccess = {TimedAcquire, TimedRelease};

void TimedPluginMain(int16_t selector, HostCallBlock* block, intptr_t* data,
                     int16_t* result) {
  // A block may still carry our table from an earlier request; remembering that as the editor's
  // would make TimedAcquire call itself without end.
  if (block->suiteAccess != nullptr && block->suiteAccess != &timedAccess) {
    editorAccess = block->suiteAccess;
    block->suiteAccess = &timedAccess;
  }
  selectorUnderWay = selector;
  const Clock::time_point start = Clock::now();
  module(selector, block, data, result);
  timed.seconds[Slot(selector)] += SecondsSince(start);
  selectorUnderWay = 0;
}

}  // namespace

editor::PluginEntry TimedEntry(editor::PluginEntry wrapped) {
  module = wrapped;
  // A null entry stays null, so the caller can still tell that there is no module.
  return wrapped == nullptr ? nullptr : TimedPluginMain;
}

TimedCalls& Timed() { return timed; }

void ChooseBufferStore(editor::Editor& editor) {
  const char* choice = std::getenv("MIRELLE_TIMING_BUFFERS");
  if (choice == nullptr || *choice == 0) return;
  if (std::strcmp(choice, "kept") == 0) {
    editor.KeepReleasedBuffers(true);
  } else if (std::strcmp(choice, "fresh") == 0) {
    editor.KeepReleasedBuffers(false);
  } else {
    std::fprintf(stderr, "MIRELLE_TIMING_BUFFERS is kept or fresh, not %s\n",
                 choice);
    // A misspelt choice ends the program instead of timing the default store.
    std::exit(2);
  }
}

}  // namespace mirelle::bench
