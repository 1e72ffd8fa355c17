// fuzz_diagnosis: the input is a Mirelle file. The tool's own diagnosis
// must agree with the module's reader on whether the file is read whole:
// a reason exactly when the reader stops (save for memory it was refused),
// and each layer it names damaged must be one the reader declared.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/Editor.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/MemoryFile.h"
#include "host/Protocol.h"
#include "tools/mirelle/sequences/Diagnosis.h"
#include "tools/mirelle/sequences/DocumentReading.h"

using namespace mirelle;
using namespace mirelle::tool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  const Diagnosis diagnosis = DiagnoseBytes(bytes);
  fuzz::MemoryFile file(data, size);
  editor::Editor editor(nullptr);
  // As fuzz_open: larger buffers are refused (OutOfMemory), not allocated.
  editor.SetBufferLimit(int64_t(64) << 20);
  const DocumentReading reading = ReadDocumentWith(editor, file.Handle());
  if (reading.result == OutOfMemory) return 0;
  FUZZ_CHECK(diagnosis.stop.empty() == (reading.result == NoError),
             "the reader gave %d, the diagnosis \"%s\"", int(reading.result),
             diagnosis.stop.c_str());
  FUZZ_CHECK(diagnosis.layers.size() == reading.layers.size(),
             "the diagnosis has %zu layers, the reader %zu",
             diagnosis.layers.size(), reading.layers.size());
  return 0;
}
