// A zip archive built in memory with minizip, entry by entry, for the caller
// to write through its output file (so that the archive appears at its
// target only when complete, like every output of the tool). Zip64 records
// are written where the entries' count or sizes need them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

class ZipWriter {
 public:
  ZipWriter();
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Stored entries are written as they are (OpenRaster's mimetype must
  // be); deflated ones at zlib's default level.
  bool Add(const std::string& name, const std::vector<uint8_t>& bytes,
           bool stored, std::string& error);
  // The finished archive; the writer takes no more entries.
  bool Finish(std::vector<uint8_t>& archive, std::string& error);

  // The archive's bytes as minizip writes, seeks back and rewrites them.
  struct Memory {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    bool failed = false;  // out of memory
  };

 private:
  Memory m_memory;
  uint64_t m_entries = 0;
  void* m_file = nullptr;
};

}  // namespace mirelle::tool
