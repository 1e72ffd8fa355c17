// The capacities of a growing output buffer, shared by compression and
// expansion: the editor sees the same sequence of requests from both.
#pragma once

#include <algorithm>
#include <cstdint>

namespace mirelle {

// An input of 0 or 1 byte would start at 0, which doubling never enlarges:
// it starts here instead (room for the stream of an empty or one-byte
// input).
constexpr int64_t SmallestCapacity = 16;

// The answer when the buffer service grants no buffer of the wanted size;
// the same number as zlib's Z_MEM_ERROR.
constexpr int16_t NoBufferCode = -4;

// The input length rounded down to even.
inline int64_t FirstCapacity(int32_t inputLength) {
  const int64_t capacity = 2 * (int64_t(inputLength) / 2);
  return capacity == 0 ? SmallestCapacity : capacity;
}

// The capacity of the next attempt; not above `limit` (when positive) nor
// the signed 32-bit range. Equal to `capacity` when growth has stopped.
inline int64_t NextCapacity(int64_t capacity, int64_t limit) {
  int64_t next = capacity * 2;
  if (limit > 0 && next > limit) next = std::max(limit, capacity);
  return std::min<int64_t>(next, INT32_MAX);
}

}  // namespace mirelle
