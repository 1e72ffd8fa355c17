#include "tools/mirelle/sequences/HeapPolicy.h"

#include <cstdlib>  // defines __GLIBC__ where it is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mirelle::tool {

void KeepFreedPixelBuffers() {
#if defined(__GLIBC__)
  // 32 MB is the largest mapping threshold the C library takes on 64-bit
  // systems; the trim threshold keeps what was freed below it.
  constexpr int Threshold = 32 << 20;
  mallopt(M_MMAP_THRESHOLD, Threshold);
  mallopt(M_TRIM_THRESHOLD, 4 * Threshold);
#endif
}

}  // namespace mirelle::tool
