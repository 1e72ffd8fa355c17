/*
 * Lists the chunks of a file, from memory or from disk, by reading only the head of each and
 * stepping over its body. One template does the walk for both, and each caller passes in a
 * function that fetches 8 bytes at an offset. The walk asks for a head only when all 8 bytes lie
 * inside the file, and the fetch functions rely on that instead of checking it again.
 */
#include "tools/mirelle/sequences/ChunkList.h"

#include <algorithm>
#include <filesystem>

#include "document/FileFormat.h"
#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {
namespace {

constexpr int64_t ChunkHeadBytes = 8;

// The walk over a file of `size` bytes; `readHead(offset, head)` gives the 8
// bytes at `offset` (always inside the file) or fails.
template <typename ReadHead>
bool WalkChunks(int64_t size, ReadHead readHead, ChunkListing& listing) {
  // Clears what an earlier use left in the listing. If a head cannot be read later on, the entries
  // found up to there remain.
  listing = ChunkListing();
  int64_t at = 0;
  while (size - at >= ChunkHeadBytes) {
    uint8_t head[ChunkHeadBytes];
    if (!readHead(at, head)) return false;
    ChunkEntry entry;
    entry.offset = at;
    entry.tag = Be32(head);
    entry.length = int32_t(Be32(head + 4));
    // The sum is made in 64 bits, so a large stored length cannot overflow it. A chunk at byte 24
    // with length 90 ends at 24 + 8 + 90 = 122; with length -5 it ends at 32.
    const int64_t next =
        entry.tag == uint32_t(format::TagHeader)
            ? at + format::HeaderChunkBytes
            : at + ChunkHeadBytes + (entry.length > 0 ? entry.length : 0);
    entry.truncated = next > size;
    listing.chunks.push_back(entry);
    // Nothing can follow a body that runs past the end, so the walk is complete and trailingBytes
    // stays 0.
    if (entry.truncated) return true;
    at = next;
  }
  listing.trailingBytes = size - at;
  return true;
}

}  // namespace

ChunkListing ListChunks(const std::vector<uint8_t>& file) {
  ChunkListing listing;
  WalkChunks(
      int64_t(file.size()),
      [&file](int64_t at, uint8_t* head) {
        std::copy(file.begin() + at, file.begin() + at + ChunkHeadBytes, head);
        return true;
      },
      listing);
  return listing;
}

bool ListFileChunks(const std::string& path, ChunkListing& listing,
                    int64_t& fileBytes) {
  // An error while looking at the path counts as "not a regular file" instead of being thrown.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(PathFromUtf8(path), ignored)) {
    return false;
  }
  InputStream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  fileBytes = int64_t(in.tellg());
  if (fileBytes < 0) return false;
  // Heads are read through a window of the file, so that a file of many
  // small chunks costs one read per window, not one per chunk.
  constexpr int64_t WindowBytes = int64_t(1) << 16;
  std::vector<uint8_t> window;
  int64_t windowStart = 0;
  const int64_t size = fileBytes;
  return WalkChunks(
      fileBytes,
      [&](int64_t at, uint8_t* head) {
        // A head that straddles the end of the window forces a refill too: with a window of bytes
        // 0 to 65535, a head at 65532 needs bytes up to 65539, so the next window starts at 65532.
        if (at < windowStart ||
            at + ChunkHeadBytes > windowStart + int64_t(window.size())) {
          window.resize(size_t(std::min(WindowBytes, size - at)));
          in.seekg(at);
          if (!in.read(reinterpret_cast<char*>(window.data()),
                       std::streamsize(window.size()))) {
            return false;
          }
          windowStart = at;
        }
        std::copy_n(window.begin() + (at - windowStart), ChunkHeadBytes, head);
        return true;
      },
      listing);
}

std::string TagText(uint32_t tag) { return KeyText(tag); }

}  // namespace mirelle::tool
