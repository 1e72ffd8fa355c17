#include "tools/mirelle/openraster/ZipReader.h"

#include <unzip.h>
#ifdef _WIN32
#include <iowin32.h>
#endif

#include <algorithm>

#include "tools/mirelle/files/Utf8Path.h"
#include "tools/mirelle/openraster/OraLimits.h"

namespace mirelle::tool {
namespace {

constexpr int Stored = 0;
constexpr int Deflated = 8;
constexpr unsigned long EncryptedFlag = 1;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string CheckEntryName(const std::string& name) {
  if (name.empty()) return "an entry has an empty name";
  if (name.size() > size_t(ora::MaxNameBytes)) {
    return "an entry's name is longer than " +
           std::to_string(ora::MaxNameBytes) + " bytes";
  }
  if (name.find('\0') != std::string::npos) {
    return "the entry name " + Quoted(name) + " holds a NUL byte";
  }
  if (name.find('\\') != std::string::npos) {
    return "the entry name " + Quoted(name) +
           " holds a backslash (zip names use /)";
  }
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) {
    return "the entry name " + Quoted(name) + " is absolute";
  }
  // Each part between slashes is a plain name; a trailing slash marks a
  // folder.
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      return "the entry name " + Quoted(name) +
             " would leave the archive's folder";
    }
    if (part.empty() || part == ".") {
      return "the entry name " + Quoted(name) + " has an empty or \".\" part";
    }
    start = end + 1;
  }
  return "";
}

ZipReader::~ZipReader() {
  if (m_file != nullptr) unzClose(m_file);
}

bool ZipReader::Open(const std::string& path, std::string& error) {
#ifdef _WIN32
  // By its UTF-16 name: minizip's own opening takes the ANSI code page.
  zlib_filefunc64_def functions;
  fill_win32_filefunc64W(&functions);
  const std::wstring wide = WideFromUtf8(path);
  m_file = unzOpen2_64(wide.c_str(), &functions);
#else
  m_file = unzOpen64(path.c_str());
#endif
  if (m_file == nullptr) {
    error = "not a zip archive (no readable central directory)";
    return false;
  }
  unz_global_info64 global{};
  if (unzGetGlobalInfo64(m_file, &global) != UNZ_OK) {
    error = "the archive's central directory cannot be read";
    return false;
  }
  if (int64_t(global.number_entry) > ora::MaxEntries) {
    error = "the archive declares " + std::to_string(global.number_entry) +
            " entries; at most " + std::to_string(ora::MaxEntries) +
            " are accepted";
    return false;
  }
  int64_t total = 0;
  int status = unzGoToFirstFile(m_file);
  while (status == UNZ_OK) {
    if (int64_t(m_entries.size()) >= ora::MaxEntries) {
      error = "the archive holds more than " + std::to_string(ora::MaxEntries) +
              " entries";
      return false;
    }
    unz_file_info64 info{};
    char name[65536];
    if (unzGetCurrentFileInfo64(m_file, &info, name, sizeof name, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      error = "an entry of the central directory cannot be read";
      return false;
    }
    ZipEntry entry;
    entry.name.assign(name, info.size_filename < sizeof name
                                ? size_t(info.size_filename)
                                : sizeof name - 1);
    if (const std::string problem = CheckEntryName(entry.name);
        !problem.empty()) {
      error = problem;
      return false;
    }
    if (m_byName.count(entry.name) != 0) {
      error = "the entry name " + Quoted(entry.name) + " appears twice";
      return false;
    }
    if (info.flag & EncryptedFlag) {
      error = "the entry " + Quoted(entry.name) + " is encrypted";
      return false;
    }
    entry.method = int(info.compression_method);
    if (entry.method != Stored && entry.method != Deflated) {
      error = "the entry " + Quoted(entry.name) + " uses compression method " +
              std::to_string(entry.method) + " (only stored and deflated)";
      return false;
    }
    entry.compressedBytes = int64_t(info.compressed_size);
    entry.uncompressedBytes = int64_t(info.uncompressed_size);
    if (entry.compressedBytes < 0 || entry.uncompressedBytes < 0 ||
        entry.uncompressedBytes > ora::MaxEntryBytes) {
      error = "the entry " + Quoted(entry.name) + " declares " +
              std::to_string(info.uncompressed_size) + " bytes; at most " +
              std::to_string(ora::MaxEntryBytes) + " are accepted";
      return false;
    }
    const int64_t most = entry.method == Stored
                             ? entry.compressedBytes
                             : entry.compressedBytes * ora::MaxDeflateRatio;
    if (entry.uncompressedBytes > most + 64) {
      error = "the entry " + Quoted(entry.name) + " declares " +
              std::to_string(entry.uncompressedBytes) + " bytes from " +
              std::to_string(entry.compressedBytes) +
              " compressed, more than deflate can give (a zip bomb)";
      return false;
    }
    total += entry.uncompressedBytes;
    if (total > ora::MaxArchiveBytes) {
      error = "the entries declare more than " +
              std::to_string(ora::MaxArchiveBytes) +
              " bytes together (a zip bomb)";
      return false;
    }
    unz64_file_pos position{};
    unzGetFilePos64(m_file, &position);
    entry.position = position.pos_in_zip_directory;
    entry.centralPosition = position.num_of_file;
    m_byName[entry.name] = m_entries.size();
    m_entries.push_back(std::move(entry));
    status = unzGoToNextFile(m_file);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    error = "the archive's central directory is damaged";
    return false;
  }
  return true;
}

const ZipEntry* ZipReader::Find(const std::string& name) const {
  const auto found = m_byName.find(name);
  return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

bool ZipReader::Read(const ZipEntry& entry, int64_t limit,
                     std::vector<uint8_t>& bytes, std::string& error) {
  if (entry.uncompressedBytes > limit) {
    error = "the entry " + Quoted(entry.name) + " declares " +
            std::to_string(entry.uncompressedBytes) + " bytes; at most " +
            std::to_string(limit) + " are accepted";
    return false;
  }
  unz64_file_pos position{entry.position, entry.centralPosition};
  if (unzGoToFilePos64(m_file, &position) != UNZ_OK ||
      unzOpenCurrentFile(m_file) != UNZ_OK) {
    error = "the entry " + Quoted(entry.name) + " cannot be opened";
    return false;
  }
  // minizip gives at most the declared size; one byte more is asked for so
  // that a stream longer than declared is noticed.
  bytes.assign(size_t(entry.uncompressedBytes), 0);
  int64_t got = 0;
  int result = 0;
  uint8_t extra = 0;
  while (got < entry.uncompressedBytes) {
    const int64_t want =
        std::min<int64_t>(entry.uncompressedBytes - got, int64_t(1) << 20);
    result = unzReadCurrentFile(m_file, bytes.data() + got, unsigned(want));
    if (result <= 0) break;
    got += result;
  }
  if (result >= 0 && got == entry.uncompressedBytes) {
    result = unzReadCurrentFile(m_file, &extra, 1);
  }
  const int closed = unzCloseCurrentFile(m_file);
  if (result < 0 || got != entry.uncompressedBytes || result > 0) {
    error = "the entry " + Quoted(entry.name) +
            " is damaged (its data is not the " +
            std::to_string(entry.uncompressedBytes) + " bytes it declares)";
    bytes.clear();
    return false;
  }
  if (closed == UNZ_CRCERROR) {
    error = "the entry " + Quoted(entry.name) + " fails its CRC check";
    bytes.clear();
    return false;
  }
  return true;
}

}  // namespace mirelle::tool
