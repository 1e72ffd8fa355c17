// fuzz_description: the input is the text of the INFO chunk of an otherwise
// valid file (header, INFO, two LAYR blocks of 4 x 4 and 8 x 8 pixels). The
// whole open sequence runs with the checks of CheckedOpen.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/Editor.h"
#include "fuzz/support/CheckedOpen.h"
#include "fuzz/support/FileBuilder.h"
#include "fuzz/support/MemoryFile.h"

using namespace mirelle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> small = fuzz::CompressedPattern(4, 4, 1);
  static const std::vector<uint8_t> large = fuzz::CompressedPattern(8, 8, 2);
  fuzz::FileBuilder builder;
  builder.Header(8, 8);
  builder.Chunk("INFO", data, size);
  builder.Chunk("LAYR", small.data(), small.size());
  builder.Chunk("LAYR", large.data(), large.size());
  const std::vector<uint8_t>& bytes = builder.Bytes();

  fuzz::MemoryFile file(bytes.data(), bytes.size());
  editor::Editor editor(editor::LoadModule());
  editor.SetBufferLimit(int64_t(64) << 20);
  fuzz::RunCheckedOpen(editor, file.Handle());
  return 0;
}
