// A zlib stream inflated in one call of libdeflate, taken only where it is
// certainly the answer of zlib's uncompress(): the same bytes, and success
// for every output space from their count up. Everything else (a stream
// libdeflate refuses, one that needs more space than given, one zlib would
// read otherwise) answers false and is left to zlib.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelle {

// Inflates the stream of `blockSize` bytes at `block` into `space` bytes at
// `out`. True with the count in `produced` when uncompress() would succeed
// with those very bytes given `produced` bytes of space or more (and answer
// Z_BUF_ERROR, its output space full, given less). False otherwise; `out`
// then holds anything.
bool InflateWhole(const uint8_t* block, size_t blockSize, uint8_t* out,
                  size_t space, size_t* produced);

}  // namespace mirelle
