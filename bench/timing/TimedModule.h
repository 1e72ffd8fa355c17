// The module's entry point and the editor's buffer suite, wrapped so that
// the timing program can tell where an open or a save spends its time: in
// each request of the module, and in the editor's allocateBuffer and
// disposeBuffer during it. Only times: every call goes on to the module or
// the editor unchanged, with the same arguments, and returns what they
// returned.
#pragma once

#include <array>
#include <cstdint>

#include "editor/Editor.h"

namespace mirelle::bench {

struct TimedCalls {
  // Seconds inside PluginMain, by selector (the protocol's selectors are
  // below 64).
  std::array<double, 64> seconds{};
  // Seconds inside the editor's buffer suite, by the selector under way.
  std::array<double, 64> bufferSeconds{};
  int64_t bufferCalls = 0;
};

// The entry to give our editor: it forwards to `module` and adds to
// Timed(). One timed module at a time (the program's only editor).
editor::PluginEntry TimedEntry(editor::PluginEntry module);
TimedCalls& Timed();

// MIRELLE_TIMING_BUFFERS=kept or =fresh sets whether `editor` keeps the
// memory of released buffers (Editor::KeepReleasedBuffers), so that one run
// can time both; unset or empty, the editor's default stays.
void ChooseBufferStore(editor::Editor& editor);

}  // namespace mirelle::bench
