// Expansion of a pixel block by the growth rule. The stream is inflated at
// once into memory lent for it (the canvas, when the open places a layer),
// by libdeflate or by one uncompress(), wherever that gives zlib's very
// answer for every attempt; the editor then sees the requests and releases
// the rule makes for that many bytes. Every other stream takes the rule
// literally: each attempt runs uncompress() over the whole block into its
// buffer. The module keeps no expanded bytes of its own.
#include "pixels/BlockExpansion.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pixels/GrowthAttempts.h"
#include "pixels/OutputGrowth.h"
#include "pixels/PixelBlock.h"
#include "pixels/WholeInflate.h"

namespace mirelle {
namespace {

// The capacity at which the growth from `capacity` stops.
int64_t LastCapacity(int64_t capacity, int64_t limit) {
  for (int64_t next = NextCapacity(capacity, limit); next > capacity;
       next = NextCapacity(capacity, limit)) {
    capacity = next;
  }
  return capacity;
}

// Deflate codes at most 258 bytes in 2 bits: no stream of `blockSize`
// bytes expands to more than this.
int64_t MostExpanded(int32_t blockSize) { return int64_t(blockSize) * 1032; }

// The rule's requests for a stream known to expand to `produced` bytes:
// every attempt below that is asked for and released, the first that holds
// them stays in the slot.
int16_t RequestAttempts(SuiteRegistry& suites, int64_t capacity, int64_t limit,
                        int64_t produced, void** slot, int32_t* length) {
  for (;;) {
    void* buffer = suites.AllocateBuffer(int32_t(capacity));
    if (buffer == nullptr) {
      *length = int32_t(capacity);
      return NoBufferCode;
    }
    if (capacity >= produced) {
      *slot = buffer;
      *length = int32_t(produced);
      return Z_OK;
    }
    suites.DisposeBuffer(buffer);
    capacity = NextCapacity(capacity, limit);
  }
}

// The stream inflated into `space` bytes at `out` at once, where that
// gives zlib's answer for every capacity: by libdeflate, or, where it
// refuses the stream (damaged, or read otherwise by zlib), by one
// uncompress(). A stream that needs more space is left to the rule.
bool InflateAtOnce(const uint8_t* block, int32_t blockSize, uint8_t* out,
                   size_t space, size_t* produced) {
  switch (InflateWhole(block, size_t(blockSize), out, space, produced)) {
    case WholeInflate::Done:
      return true;
    case WholeInflate::NoRoom:
      return false;
    case WholeInflate::Refused:
      break;
  }
  return UncompressWhole(block, size_t(blockSize), out, space, produced);
}

}  // namespace

int16_t ExpandBlockKeepingScratch(SuiteRegistry& suites, const void* block,
                                  int32_t blockSize, void** bufferSlot,
                                  int32_t* length, int64_t limit,
                                  ExpansionScratch scratch, bool* inScratch) {
  *inScratch = false;
  suites.DisposeBuffer(*bufferSlot);
  *bufferSlot = nullptr;
  if (blockSize < 0 || (block == nullptr && blockSize > 0)) {
    *length = 0;
    return Z_STREAM_ERROR;  // a caller's bug, not a file's fault
  }
  const int64_t first = FirstCapacity(blockSize);
  // No more than the last attempt could hold: a stream that needs more
  // fails the rule with zlib's answer for its part.
  const size_t space = size_t(
      std::min<int64_t>(int64_t(scratch.size), LastCapacity(first, limit)));
  size_t produced = 0;
  if (scratch.bytes != nullptr &&
      InflateAtOnce(static_cast<const uint8_t*>(block), blockSize,
                    scratch.bytes, space, &produced)) {
    const int16_t code = RequestAttempts(suites, first, limit,
                                         int64_t(produced), bufferSlot, length);
    *inScratch = code == Z_OK;
    return code;
  }
  // The rule itself: every attempt uncompress() from the first byte.
  return RunZlibAttempts(suites, uncompress, block, blockSize, first, limit,
                         bufferSlot, length);
}

int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit,
                    ExpansionScratch scratch) {
  bool inScratch = false;
  const int16_t code = ExpandBlockKeepingScratch(
      suites, block, blockSize, bufferSlot, length, limit, scratch, &inScratch);
  if (inScratch && *length > 0) {
    std::memcpy(*bufferSlot, scratch.bytes, size_t(*length));
  }
  return code;
}

int16_t ExpandBlock(SuiteRegistry& suites, const void* block, int32_t blockSize,
                    void** bufferSlot, int32_t* length, int64_t limit) {
  // Room for what the last attempt can hold, if the heap has it; without
  // it, the rule runs with zlib.
  const int64_t most =
      blockSize < 0 ? 0
                    : std::min(MostExpanded(blockSize),
                               LastCapacity(FirstCapacity(blockSize), limit));
  std::unique_ptr<uint8_t[]> room(new (std::nothrow) uint8_t[size_t(most)]);
  return ExpandBlock(suites, block, blockSize, bufferSlot, length, limit,
                     {room.get(), room ? size_t(most) : 0});
}

}  // namespace mirelle
