// Builds Mirelle files chunk by chunk, for seeds and for the description
// target's surrounding file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::fuzz {

class FileBuilder {
 public:
  // "KNVS", 16, version, width, height, 1.
  FileBuilder& Header(int32_t width, int32_t height, int32_t version = 1);
  FileBuilder& Chunk(const char tag[4], const void* body, size_t size);
  FileBuilder& Chunk(const char tag[4], const std::string& body) {
    return Chunk(tag, body.data(), body.size());
  }
  FileBuilder& Int32(int32_t value);
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A zlib stream (compress2, level 6) of width x height 4-byte pixels of a
// small pattern chosen by `seed`.
std::vector<uint8_t> CompressedPattern(int32_t width, int32_t height,
                                       uint32_t seed);

}  // namespace mirelle::fuzz
