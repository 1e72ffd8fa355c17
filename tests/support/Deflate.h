// Deflate of a whole input in one call, for streams a test shapes itself:
// another level, a flush that leaves the stream open, raw deflate without
// the zlib header, a preset dictionary.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <vector>

namespace mirelle::testing {

struct DeflateSettings {
  int level = 6;
  // Z_FINISH: a whole stream; Z_SYNC_FLUSH: the stream so far, ending on a
  // byte boundary after an empty stored block (no last block, no check).
  int flush = Z_FINISH;
  int windowBits = 15;  // negative: raw deflate, no zlib header or check
  int strategy = Z_DEFAULT_STRATEGY;
  const std::vector<uint8_t>* dictionary = nullptr;
};

// Empty when zlib refuses the settings.
inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw,
                                    const DeflateSettings& settings = {}) {
  z_stream stream{};
  if (deflateInit2(&stream, settings.level, Z_DEFLATED, settings.windowBits, 8,
                   settings.strategy) != Z_OK) {
    return {};
  }
  if (settings.dictionary != nullptr) {
    deflateSetDictionary(&stream, settings.dictionary->data(),
                         uInt(settings.dictionary->size()));
  }
  // Room for the end of a flushed stream too.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(raw.size())) + 64);
  stream.next_in = const_cast<Bytef*>(raw.data());
  stream.avail_in = uInt(raw.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, settings.flush);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace mirelle::testing
