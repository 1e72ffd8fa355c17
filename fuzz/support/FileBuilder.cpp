/*
 * Appends a header and tagged chunks to one growing byte buffer, numbers most significant byte
 * first, and separately makes compressed pixel blocks. Calls chain and their bytes land in call
 * order, so the header has to be written first.
 */
#include "fuzz/support/FileBuilder.h"

#include <zlib.h>

#include <cstdlib>

namespace mirelle::fuzz {

FileBuilder& FileBuilder::Int32(int32_t value) {
  const uint32_t v = uint32_t(value);
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes_.push_back(uint8_t(v >> shift));
  }
  return *this;
}

FileBuilder& FileBuilder::Header(int32_t width, int32_t height,
                                 int32_t version) {
  bytes_.insert(bytes_.end(), {'K', 'N', 'V', 'S'});
  // 16 is the byte length of the four numbers after it, so the header has the same tag, size, body
  // layout as a chunk.
  return Int32(16).Int32(version).Int32(width).Int32(height).Int32(1);
}

FileBuilder& FileBuilder::Chunk(const char tag[4], const void* body,
                                size_t size) {
  bytes_.insert(bytes_.end(), tag, tag + 4);
  Int32(int32_t(size));
  const auto* bytes = static_cast<const uint8_t*>(body);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
  return *this;
}

std::vector<uint8_t> CompressedPattern(int32_t width, int32_t height,
                                       uint32_t seed) {
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The step is odd, so any 256 consecutive bytes hold each value once; seed 1 gives 37, 40, 43.
    pixels[i] = uint8_t(i * (seed * 2 + 1) + seed * 37);
  }
  // length goes in as the room available and comes back as the size of the stream.
  uLongf length = compressBound(uLong(pixels.size()));
  std::vector<uint8_t> block(length);
  if (compress2(block.data(), &length, pixels.data(), uLong(pixels.size()),
                6) != Z_OK) {
    std::abort();
  }
  block.resize(length);
  return block;
}

}  // namespace mirelle::fuzz
