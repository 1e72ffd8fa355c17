// The chunks of a Mirelle file in file order, as a reader walks them: the
// header chunk ("KNVS") always takes 24 bytes, every other chunk 8 bytes plus
// its length (a length below 1 is an empty body). Only for showing a file's
// layout; whether the file opens is the module's verdict.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace mirelle::tool {

// The file's 32-bit numbers and tags, most significant byte first.
inline uint32_t Be32(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
         (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

struct ChunkEntry {
  uint32_t tag = 0;
  int64_t offset = 0;
  int32_t length = 0;      // as stored
  bool truncated = false;  // the body runs past the end of the file
};

struct ChunkListing {
  // A deque: a file of millions of chunks grows it without a copy of them
  // all at twice the size.
  std::deque<ChunkEntry> chunks;
  int64_t trailingBytes = 0;  // fewer than 8 bytes left after the last chunk
};

ChunkListing ListChunks(const std::vector<uint8_t>& file);

// The same from the file at `path`, reading only the 8 bytes that start each
// chunk; false when the file cannot be read. `fileBytes` is its size.
bool ListFileChunks(const std::string& path, ChunkListing& listing,
                    int64_t& fileBytes);

// "LAYR" when the tag is four printable characters, else "0x4C415900".
std::string TagText(uint32_t tag);

}  // namespace mirelle::tool
