// fuzz_expansion: the block expansion against the restart rule it
// replaced (tests/support/RestartExpansion.h), differentially. The input
// (ExpansionRecipe) makes a block from its payload, picks a growth limit
// and a refusal of the editor's; both expansions must make the same buffer
// requests and releases, answer the same code and length and leave the
// same bytes. The same block placed as a layer on a small canvas must give
// the same requests, canvas and message as the reference placement, which
// fails the layer when an expansion buffer is refused. The growth rule
// itself is compared at capacities and limits of the whole 32-bit range.
// The check itself: fuzz/support/ExpansionCheck.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/Check.h"
#include "fuzz/support/ExpansionCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string difference = mirelle::fuzz::CheckExpansionInput(data, size);
  if (!difference.empty()) mirelle::fuzz::Fail("%s", difference.c_str());
  return 0;
}
