// fuzz_open: the input is a whole file. CheckFile, then the whole open
// sequence through PluginMain, with the checks of CheckedOpen.
#include <cstddef>
#include <cstdint>

#include "editor/Editor.h"
#include "fuzz/support/CheckedOpen.h"
#include "fuzz/support/MemoryFile.h"

using namespace mirelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::MemoryFile file(data, size);
  editor::Editor editor(editor::LoadModule());
  // The editor refuses what it cannot hold, as a real one does.
  editor.SetBufferLimit(int64_t(64) << 20);
  fuzz::RunCheckedOpen(editor, file.Handle());
  return 0;
}
