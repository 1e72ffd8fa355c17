#include "tools/mirelle/ZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>

namespace mirelle::tool {

ZipWriter::~ZipWriter() {
  // Reached with an open archive only if Finish was not called; closing releases minizip's state.
  if (m_file != nullptr) zipClose(m_file, nullptr);
}

bool ZipWriter::Open(const std::string& path, std::string& error) {
  m_file = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (m_file == nullptr) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes,
                    bool stored, std::string& error) {
  zip_fileinfo info{};
  // A fixed, valid date (zip's first day) keeps archives reproducible.
  info.tmz_date.tm_mday = 1;
  // No extra field and no 64-bit extension for small entries, so that a
  // stored mimetype's text sits at its fixed offset for file-type sniffing.
  const int zip64 = bytes.size() >= 0xFFFFFFFFu ? 1 : 0;
  if (zipOpenNewFileInZip64(m_file, name.c_str(), &info, nullptr, 0, nullptr, 0,
                            nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : Z_DEFAULT_COMPRESSION,
                            zip64) != ZIP_OK) {
    error = "cannot add " + name + " to the archive";
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t part = std::min<size_t>(bytes.size() - done, size_t(1) << 24);
    if (zipWriteInFileInZip(m_file, bytes.data() + done, unsigned(part)) !=
        ZIP_OK) {
      zipCloseFileInZip(m_file);
      error = "cannot write " + name + " into the archive";
      return false;
    }
    done += part;
  }
  if (zipCloseFileInZip(m_file) != ZIP_OK) {
    error = "cannot write " + name + " into the archive";
    return false;
  }
  return true;
}

bool ZipWriter::Close(std::string& error) {
  const int result = zipClose(m_file, nullptr);
  m_file = nullptr;
  if (result != ZIP_OK) {
    error = "cannot finish the archive";
    return false;
  }
  return true;
}

}  // namespace mirelle::tool
