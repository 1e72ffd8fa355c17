#include "pixels/WholeInflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <memory>

namespace mirelle {
namespace {

struct FreeDecompressor {
  void operator()(libdeflate_decompressor* d) const {
    libdeflate_free_decompressor(d);
  }
};

constexpr size_t ZlibHeaderBytes = 2;
constexpr size_t ZlibCheckBytes = 4;

}  // namespace

WholeInflate InflateWhole(const uint8_t* block, size_t blockSize, uint8_t* out,
                          size_t space, size_t* produced) {
  // Too short for a header and a check value, or no bytes at all (which
  // libdeflate must not be handed: it computes the end of a null pointer).
  if (block == nullptr || blockSize < ZlibHeaderBytes + ZlibCheckBytes) {
    return WholeInflate::Refused;
  }
  std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return WholeInflate::Refused;
  size_t consumed = 0;
  size_t written = 0;
  // Bytes after the stream's check value are allowed, as uncompress()
  // ignores them; libdeflate checks the header (no preset dictionary, a
  // window of at most 32 KiB) and the Adler-32 of the output as zlib does.
  const libdeflate_result result = libdeflate_zlib_decompress_ex(
      decompressor.get(), block, blockSize, out, space, &consumed, &written);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) return WholeInflate::NoRoom;
  if (result != LIBDEFLATE_SUCCESS ||
      consumed < ZlibHeaderBytes + ZlibCheckBytes || consumed > blockSize) {
    return WholeInflate::Refused;
  }
  *produced = written;
  return WholeInflate::Done;
}

bool UncompressWhole(const uint8_t* block, size_t blockSize, uint8_t* out,
                     size_t space, size_t* produced) {
  uLongf length = uLongf(space);
  if (uncompress(out, &length, block, uLong(blockSize)) != Z_OK) return false;
  *produced = size_t(length);
  return true;
}

}  // namespace mirelle
