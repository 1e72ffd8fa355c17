// Bytes deflate cannot shrink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirelle::testing {

// `count` bytes of xorshift32 from `seed`.
inline std::vector<uint8_t> Noise(size_t count, uint32_t seed = 2463534242u) {
  std::vector<uint8_t> out(count);
  for (uint8_t& byte : out) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    byte = uint8_t(seed);
  }
  return out;
}

}  // namespace mirelle::testing
