// Products of image sides and byte counts. Two sides of up to 2^31 - 1 make
// fewer than 2^62 pixels, but a further factor (bytes per pixel, planes)
// can carry the product past 64 bits; there it saturates instead, so that
// the allocation it sizes is refused rather than asked for at a wrapped
// size.
#pragma once

#include <cstdint>

namespace mirelle {

// a x b, or INT64_MAX / INT64_MIN (the sign of the true product) when that
// does not fit 64 bits.
inline int64_t SaturatingProduct(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) == (b < 0) ? INT64_MAX : INT64_MIN;
}

}  // namespace mirelle
