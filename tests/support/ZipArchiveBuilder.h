// Builds zip archives for tests with minizip, including ones no honest
// writer makes: duplicate and hostile names, and entries whose declared
// size is not what their data holds (written raw).
#pragma once

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::testing {

struct ZipArchiveEntry {
  std::string name;
  std::vector<uint8_t> bytes;
  bool stored = false;
  // When >= 0: `bytes` are written as they are (as if compressed) and this
  // is declared as the uncompressed size, with CRC 0.
  int64_t declaredSize = -1;
};

inline bool WriteZipArchive(const std::string& path,
                            const std::vector<ZipArchiveEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  bool ok = true;
  for (const ZipArchiveEntry& entry : entries) {
    zip_fileinfo info{};
    info.tmz_date.tm_mday = 1;
    const bool raw = entry.declaredSize >= 0;
    const int method = entry.stored && !raw ? 0 : Z_DEFLATED;
    ok = ok && zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr,
                                       0, nullptr, 0, nullptr, method,
                                       Z_DEFAULT_COMPRESSION, raw ? 1 : 0,
                                       1) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.bytes.data(),
                                   unsigned(entry.bytes.size())) == ZIP_OK;
    if (raw) {
      ok = ok && zipCloseFileInZipRaw64(zip, ZPOS64_T(entry.declaredSize), 0) ==
                     ZIP_OK;
    } else {
      ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace mirelle::testing
