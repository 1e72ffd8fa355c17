/*
 * Walks a file's chunks by their heads alone, four bytes of tag and four of length, both
 * big-endian, and records where each one starts.
 */
#include "tools/mirelle/ChunkList.h"

#include "document/FileFormat.h"
#include "tools/mirelle/BlendModes.h"

namespace mirelle::tool {
namespace {

constexpr int64_t ChunkHeadBytes = 8;

uint32_t ReadBe32(const std::vector<uint8_t>& file, int64_t at) {
  return (uint32_t(file[size_t(at)]) << 24) |
         (uint32_t(file[size_t(at + 1)]) << 16) |
         (uint32_t(file[size_t(at + 2)]) << 8) | uint32_t(file[size_t(at + 3)]);
}

}  // namespace

ChunkListing ListChunks(const std::vector<uint8_t>& file) {
  ChunkListing listing;
  const int64_t size = int64_t(file.size());
  int64_t at = 0;
  while (size - at >= ChunkHeadBytes) {
    ChunkEntry entry;
    entry.offset = at;
    entry.tag = ReadBe32(file, at);
    entry.length = int32_t(ReadBe32(file, at + 4));
    // The length excludes the 8-byte head: at 100 with length 20, the next chunk starts at 128. A
    // negative length counts as 0, so the walk still advances by 8. The header chunk has a fixed
    // size whatever its length field says.
    const int64_t next =
        entry.tag == uint32_t(format::TagHeader)
            ? at + format::HeaderChunkBytes
            : at + ChunkHeadBytes + (entry.length > 0 ? entry.length : 0);
    entry.truncated = next > size;
    listing.chunks.push_back(entry);
    if (entry.truncated) return listing;
    at = next;
  }
  // Between 0 and 7 bytes, too few for another head.
  listing.trailingBytes = size - at;
  return listing;
}

std::string TagText(uint32_t tag) { return KeyText(tag); }

}  // namespace mirelle::tool
