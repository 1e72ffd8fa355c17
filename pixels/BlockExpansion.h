// The expansion of a pixel block with memory lent to it, for the layer
// placement: where the stream was inflated into that memory at once, the
// bytes stay there instead of being copied into the buffer left in the slot.
#pragma once

#include <cstdint>

#include "host/Host.h"
#include "pixels/PixelBlock.h"

namespace mirelle {

// ExpandBlock with `scratch` lent (its bytes are overwritten). When
// `*inScratch` is set on return, the answer is 0 and the expanded bytes are
// the first `*length` of the scratch: the buffer in the slot, of the
// capacity the growth rule gives them, has not been written.
int16_t ExpandBlockKeepingScratch(SuiteRegistry& suites, const void* block,
                                  int32_t blockSize, void** bufferSlot,
                                  int32_t* length, int64_t limit,
                                  ExpansionScratch scratch, bool* inScratch);

}  // namespace mirelle
