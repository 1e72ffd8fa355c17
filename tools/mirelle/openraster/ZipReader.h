// An OpenRaster archive opened for reading with minizip. Every entry's name
// is checked when the archive is opened (absolute names, names that would
// leave the archive's folder, duplicates), the declared sizes and count of
// entries are bounded before anything is inflated, and each entry's local
// header must say what the central directory says (name, flags, method,
// CRC, sizes): two readers of one archive must never see two files. Zip64
// records (more than 65,535 entries, sizes of 4 GiB) are read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/mirelle/openraster/OraLimits.h"

namespace mirelle::tool {

struct ZipEntry {
  std::string name;
  int64_t compressedBytes = 0;
  int64_t uncompressedBytes = 0;
  int method = 0;         // 0 stored, 8 deflated
  uint64_t position = 0;  // minizip's position of the entry's header
  uint64_t centralPosition = 0;
  uint32_t crc = 0;
  uint32_t flags = 0;
};

class ZipReader {
 public:
  ZipReader() = default;
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // False, with the reason in `error`, when the file is no zip archive or
  // an entry breaks a rule above.
  // At most `maxEntries` entries are accepted.
  bool Open(const std::string& path, std::string& error,
            int64_t maxEntries = ora::MaxEntries);

  // Entries in archive order.
  const std::vector<ZipEntry>& Entries() const { return m_entries; }
  const ZipEntry* Find(const std::string& name) const;

  // The entry's bytes, at most `limit` of them; false (and why) when it is
  // larger, damaged (CRC, deflate stream) or shorter than declared.
  bool Read(const ZipEntry& entry, int64_t limit, std::vector<uint8_t>& bytes,
            std::string& error);

 private:
  bool LocalHeader(std::FILE* archive, const ZipEntry& entry,
                   std::vector<uint8_t>& header);
  void* m_file = nullptr;
  std::vector<ZipEntry> m_entries;
  std::map<std::string, size_t> m_byName;
};

// "" when `name` may name an entry; else why not. Used for entry names and
// for the `src` of layers alike.
std::string CheckEntryName(const std::string& name);

}  // namespace mirelle::tool
