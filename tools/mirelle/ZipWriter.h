// A zip archive written with minizip, entry by entry, into a file that the
// caller commits when it is complete (see OutputFile.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

class ZipWriter {
 public:
  ZipWriter() = default;
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  bool Open(const std::string& path, std::string& error);
  // Stored entries are written as they are (OpenRaster's mimetype must
  // be); deflated ones at zlib's default level.
  bool Add(const std::string& name, const std::vector<uint8_t>& bytes,
           bool stored, std::string& error);
  bool Close(std::string& error);

 private:
  void* m_file = nullptr;
};

}  // namespace mirelle::tool
