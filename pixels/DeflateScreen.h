// A walk over the blocks of a deflate stream that another decoder has
// already read to its end, telling whether zlib's inflate reads it the
// same way. That decoder accepts a few constructs zlib refuses: more than
// 286 literal/length or 30 distance codes, length symbols 286 and 287 and
// distance symbols 30 and 31 (valid in the fixed codes' tables), a code
// length repeat that runs past the lengths, an incomplete code-length code,
// a one-code incomplete code read with its unused bit, a match in a block
// whose distance code is empty. The walk answers false for each of those,
// and for every other incomplete or over-full code (zlib's deflate never
// writes one), so that only streams both read alike pass.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelle {

// `deflate`: the stream's deflate blocks (after the two-byte zlib header),
// which the other decoder found to end after `length` bytes. True when
// zlib's inflate reads the same blocks and ends at the same byte.
bool ZlibReadsAlike(const uint8_t* deflate, size_t length);

}  // namespace mirelle
