/*
 * Repeats a whole zlib pass with ever larger buffers until the answer is no longer Z_BUF_ERROR or
 * growth stops.
 */
#include "pixels/GrowthAttempts.h"

#include "pixels/OutputGrowth.h"

namespace mirelle {

int16_t RunZlibAttempts(SuiteRegistry& suites, ZlibPass pass, const void* input,
                        int32_t inputLength, int64_t capacity, int64_t limit,
                        void** slot, int32_t* length) {
  for (;;) {
    void* buffer = suites.AllocateBuffer(int32_t(capacity));
    if (buffer == nullptr) {
      *length = int32_t(capacity);
      return NoBufferCode;
    }
    *slot = buffer;
    // Set anew for each attempt: zlib reads it as the room available and overwrites it.
    uLongf produced = uLongf(capacity);
    const int code = pass(static_cast<Bytef*>(buffer), &produced,
                          static_cast<const Bytef*>(input), uLong(inputLength));
    if (code == Z_BUF_ERROR) {
      const int64_t next = NextCapacity(capacity, limit);
      // With limit 100, capacity 40 becomes 80, then 100, then stays, so that Z_BUF_ERROR is
      // returned.
      if (next > capacity) {
        // Each attempt starts from nothing.
        suites.DisposeBuffer(buffer);
        *slot = nullptr;
        capacity = next;
        continue;
      }
    }
    *length = code == Z_OK ? int32_t(produced) : int32_t(capacity);
    return int16_t(code);
  }
}

}  // namespace mirelle
