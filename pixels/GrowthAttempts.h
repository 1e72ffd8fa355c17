// The growth rule's attempts with zlib, shared by compression and
// expansion: the editor sees the same sequence of requests from both.
#pragma once

#include <zlib.h>

#include <cstdint>

#include "host/Host.h"

namespace mirelle {

// One zlib pass over the whole input into *outLength bytes of output
// (compress2() or uncompress()).
using ZlibPass = int (*)(Bytef* out, uLongf* outLength, const Bytef* in,
                         uLong inLength);

// From `capacity` on: each attempt a fresh buffer from the buffer service
// and `pass` over the whole input from its first byte; after Z_BUF_ERROR
// the buffer is released and the next capacity (OutputGrowth.h) tried,
// until the growth stops. The last buffer stays in the slot, with
// `length` the bytes produced (Z_OK) or its capacity (any other answer).
// When the service grants no buffer, the slot is empty, `length` the size
// asked for and the answer NoBufferCode.
int16_t RunZlibAttempts(SuiteRegistry& suites, ZlibPass pass, const void* input,
                        int32_t inputLength, int64_t capacity, int64_t limit,
                        void** slot, int32_t* length);

}  // namespace mirelle
