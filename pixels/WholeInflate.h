// A zlib stream inflated in one call, taken only where it is certainly the
// answer of zlib's uncompress() for every output space: the same bytes,
// success from their count up, Z_BUF_ERROR (the space full) below it.
// Everything else (a stream that fails, one that needs more space than
// given) is left to zlib.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelle {

// Each inflates the stream of `blockSize` bytes at `block` into `space`
// bytes at `out`, and is done, with the count in `produced`, when
// uncompress() would succeed with those very bytes given `produced` bytes
// of space or more (and answer Z_BUF_ERROR, its output space full, given
// less). Otherwise `out` holds anything.
// By libdeflate, which refuses every stream zlib's inflate reads otherwise
// (patches/libdeflate/zlib-agreement.patch), and reads no further than the
// first such construct: where it runs out of space, so does zlib (NoRoom).
enum class WholeInflate { Done, NoRoom, Refused };
WholeInflate InflateWhole(const uint8_t* block, size_t blockSize, uint8_t* out,
                          size_t space, size_t* produced);
// The same by one uncompress(): a stream it reads to its end in that space
// reads alike in every other (zlib's reading of the same bits does not
// depend on where its output ends).
bool UncompressWhole(const uint8_t* block, size_t blockSize, uint8_t* out,
                     size_t space, size_t* produced);

}  // namespace mirelle
