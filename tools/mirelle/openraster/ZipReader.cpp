/*
 * Opens a zip archive through minizip and hands out its entries' bytes after comparing the
 * archive's two descriptions of each entry. Open walks the central directory once, checks an
 * entry's name, method and sizes, then compares its local header, read through a second file
 * handle, before it goes into m_entries and m_byName. Read later returns to an entry by the
 * position saved there, so Open must have succeeded first. Both work on the one minizip handle in
 * m_file, whose current entry each of them moves.
 */
#include "tools/mirelle/openraster/ZipReader.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>

#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/openraster/OraLimits.h"

namespace mirelle::tool {
namespace {

constexpr int Stored = 0;
constexpr int Deflated = 8;
constexpr unsigned long EncryptedFlag = 1;

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

#ifdef _WIN32
// minizip opens an archive only to read it.
voidpf ZCALLBACK OpenArchive(voidpf, const void* utf8Name, int) {
  // The FILE* returned here becomes the stream that minizip's own stdio callbacks go on to read,
  // seek and close.
  return OpenForReading(static_cast<const char*>(utf8Name));
}
#endif

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr size_t LocalHeaderBytes = 30;
constexpr unsigned long DataDescriptorFlag = 8;
// Bits 1 and 2 only hint at the deflate level a writer used.
constexpr uint32_t LevelHintFlags = 6;

// Reads `count` bytes, lowest first, by shifting in from the last one down: 50 4B 03 04 gives
// 0x04034B50. `count` may be at most 4, as the value is 32 bits wide.
uint32_t Little(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

uint64_t Little64(const uint8_t* bytes) {
  return uint64_t(Little(bytes + 4, 4)) << 32 | Little(bytes, 4);
}

// The sizes of a local header's zip64 extra field (tag 1: uncompressed,
// then compressed, each there only when its 32-bit field is 0xFFFFFFFF);
// false when the field is missing or short.
bool Zip64LocalSizes(const std::vector<uint8_t>& extra, bool wantUncompressed,
                     bool wantCompressed, uint64_t& uncompressed,
                     uint64_t& compressed) {
  // A turn needs the four bytes of tag and size to be there, and moves on by at least four, so
  // records of size 0 still end the loop.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint32_t tag = Little(&extra[at], 2);
    const size_t size = Little(&extra[at + 2], 2);
    if (at + 4 + size > extra.size()) return false;
    if (tag == 1) {
      // With both sizes wanted, 16 bytes are needed and the compressed size starts 8 bytes into
      // the field; with the compressed size alone, 8 bytes are needed and it comes first.
      const size_t needed =
          (wantUncompressed ? 8 : 0) + (wantCompressed ? 8 : 0);
      if (size < needed) return false;
      size_t field = at + 4;
      if (wantUncompressed) {
        uncompressed = Little64(&extra[field]);
        field += 8;
      }
      if (wantCompressed) compressed = Little64(&extra[field]);
      return true;
    }
    at += 4 + size;
  }
  return false;
}

// What of the local header at `header` (its fixed part, name and extra
// field) disagrees with the central directory's `entry`; "" when nothing.
std::string LocalDisagreement(const std::vector<uint8_t>& header,
                              const ZipEntry& entry) {
  // The caller must pass at least LocalHeaderBytes bytes, since the fixed fields are read without
  // a length check.
  const uint8_t* fixed = header.data();
  if (Little(fixed, 4) != LocalHeaderSignature) return "signature";
  const uint32_t flags = Little(fixed + 6, 2);
  // The XOR leaves the bits that differ. Local flags 2 against central flags 0 differ in a level
  // hint alone and agree; 8 against 0 leaves 8 and is reported as "flags".
  if ((flags ^ entry.flags) & ~LevelHintFlags) {
    return (flags ^ entry.flags) & EncryptedFlag ? "encryption flag" : "flags";
  }
  if (int(Little(fixed + 8, 2)) != entry.method) return "compression method";
  // With a data descriptor the local fields may be 0; the data is checked
  // against the central CRC and sizes as it is read.
  const bool described = (entry.flags & DataDescriptorFlag) != 0;
  const uint32_t crc = Little(fixed + 14, 4);
  if (crc != entry.crc && !(described && crc == 0)) return "CRC";
  uint64_t compressed = Little(fixed + 18, 4);
  uint64_t uncompressed = Little(fixed + 22, 4);
  const size_t nameBytes = Little(fixed + 26, 2);
  // The buffer was sized from the central name or from a separate read, so the length stated in
  // the header is checked before iterators are built from it.
  if (header.size() < LocalHeaderBytes + nameBytes) return "name";
  const std::string name(header.begin() + LocalHeaderBytes,
                         header.begin() + LocalHeaderBytes + long(nameBytes));
  if (name != entry.name) return "name";
  const bool wideUncompressed = uncompressed == 0xFFFFFFFFu;
  const bool wideCompressed = compressed == 0xFFFFFFFFu;
  // 0xFFFFFFFF marks a size kept in the extra field. Zip64LocalSizes overwrites just the marked
  // ones, so the comparison below sees full 64-bit values in either case.
  if (wideUncompressed || wideCompressed) {
    const std::vector<uint8_t> extra(
        header.begin() + LocalHeaderBytes + long(nameBytes), header.end());
    if (!Zip64LocalSizes(extra, wideUncompressed, wideCompressed, uncompressed,
                         compressed)) {
      return "sizes";
    }
  }
  const bool sizesAgree = compressed == uint64_t(entry.compressedBytes) &&
                          uncompressed == uint64_t(entry.uncompressedBytes);
  // Zeros pass for a described entry only when both sizes are 0; one zero beside a wrong size is
  // still a disagreement.
  if (!sizesAgree && !(described && compressed == 0 && uncompressed == 0)) {
    return "sizes";
  }
  return "";
}

// Gives true only when all `count` bytes were read. A null archive or an offset that `long` cannot
// hold gives false. `bytes` is resized before the read, so after a failure its content means
// nothing.
bool ReadAt(std::FILE* archive, uint64_t at, size_t count,
            std::vector<uint8_t>& bytes) {
  bytes.resize(count);
  return archive != nullptr && at <= uint64_t(LONG_MAX) &&
         std::fseek(archive, long(at), SEEK_SET) == 0 &&
         std::fread(bytes.data(), 1, count, archive) == count;
}

// The local header that the central directory's record at `central` points
// to, the archive taken to begin at its first byte: where minizip refuses a
// local header, this finds it so that the message can say what disagrees.
bool LocalHeaderByDirectory(std::FILE* archive, uint64_t central,
                            std::vector<uint8_t>& header) {
  std::vector<uint8_t> fixed, extra;
  // 46 bytes are the fixed part of a central record; the name and then the extra field follow it,
  // which is why the extra field is read at central + 46 + nameBytes.
  if (!ReadAt(archive, central, 46, fixed) ||
      Little(fixed.data(), 4) != 0x02014b50) {
    return false;
  }
  const size_t nameBytes = Little(&fixed[28], 2);
  uint64_t offset = Little(&fixed[42], 4);
  if (offset == 0xFFFFFFFFu) {
    // The zip64 field holds the sizes first, each only where its 32-bit
    // field is 0xFFFFFFFF.
    const size_t skip = (Little(&fixed[24], 4) == 0xFFFFFFFFu ? 8 : 0) +
                        (Little(&fixed[20], 4) == 0xFFFFFFFFu ? 8 : 0);
    if (!ReadAt(archive, central + 46 + nameBytes, Little(&fixed[30], 2),
                extra)) {
      return false;
    }
    bool found = false;
    for (size_t at = 0; at + 4 <= extra.size() && !found;) {
      const size_t size = Little(&extra[at + 2], 2);
      if (Little(&extra[at], 2) == 1 && size >= skip + 8 &&
          at + 4 + size <= extra.size()) {
        offset = Little64(&extra[at + 4 + skip]);
        found = true;
      }
      at += 4 + size;
    }
    if (!found) return false;
  }
  std::vector<uint8_t> local;
  // Two reads are needed because the fixed part tells how long the rest is: a name of 8 bytes and
  // an extra field of 20 make the second read 58 bytes, from the same offset.
  if (!ReadAt(archive, offset, LocalHeaderBytes, local)) return false;
  return ReadAt(
      archive, offset,
      LocalHeaderBytes + Little(&local[26], 2) + Little(&local[28], 2), header);
}

}  // namespace

std::string CheckEntryName(const std::string& name) {
  // Emptiness is tested first because name[0] is read further down.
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
  // A colon in second place is taken as a drive letter, so "C:x" counts as absolute even without a
  // slash.
  if (name[0] == '/' || (name.size() >= 2 && name[1] == ':')) {
    return "the entry name " + Quoted(name) + " is absolute";
  }
  // Each part between slashes is a plain name; a trailing slash marks a
  // folder.
  size_t start = 0;
  // "a/b/" yields "a" and "b"; start then equals the size and the loop ends, so the trailing slash
  // makes no empty part. "a//b" yields an empty part in the middle and is refused.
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

// Open leaves m_file set when it refuses an archive after opening it, so the handle is closed here
// in that case too.
ZipReader::~ZipReader() {
  if (m_file != nullptr) unzClose(m_file);
}

// The local header of the current entry, as its bytes: minizip finds it
// (and checks its name's length, method, CRC and sizes on the way); the
// bytes are read here to compare the rest.
bool ZipReader::LocalHeader(std::FILE* archive, const ZipEntry& entry,
                            std::vector<uint8_t>& header) {
  // The last argument asks for raw access, so nothing is inflated just to find the header. The two
  // queries that follow need the entry open, hence the close after them.
  if (unzOpenCurrentFile2(m_file, nullptr, nullptr, 1) != UNZ_OK) return false;
  const uint64_t data = unzGetCurrentFileZStreamPos64(m_file);
  const int extra = unzGetLocalExtrafield(m_file, nullptr, 0);
  unzCloseCurrentFile(m_file);
  // Walks back from where the data begins. With data at 100, a name of 8 bytes and an extra field
  // of 20, fixedAndName is 38, the header starts at 42 and 58 bytes are read. The central name's
  // length can be used because minizip has already compared it with the local one.
  const uint64_t fixedAndName = LocalHeaderBytes + entry.name.size();
  // Keeps the unsigned subtraction below from wrapping round.
  if (extra < 0 || data < fixedAndName + uint64_t(extra)) return false;
  const uint64_t start = data - fixedAndName - uint64_t(extra);
  return ReadAt(archive, start, size_t(fixedAndName) + size_t(extra), header);
}

bool ZipReader::Open(const std::string& path, std::string& error,
                     int64_t maxEntries) {
#ifdef _WIN32
  // minizip's stdio calls on a file we open: its own openers take the ANSI
  // code page and share neither writing nor deletion, as a spool needs.
  zlib_filefunc64_def functions;
  fill_fopen64_filefunc(&functions);
  // Replaces the opener after the table is filled; in the other order fill_fopen64_filefunc would
  // overwrite it.
  functions.zopen64_file = &OpenArchive;
  m_file = unzOpen2_64(path.c_str(), &functions);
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
  // This refuses by the declared count before any entry is visited; the loop counts again what it
  // really finds.
  if (int64_t(global.number_entry) > maxEntries) {
    error = "the archive declares " + std::to_string(global.number_entry) +
            " entries; at most " + std::to_string(maxEntries) + " are accepted";
    return false;
  }
  // The local headers are read beside minizip, from a file of their own.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> archive(OpenForReading(path),
                                                          &std::fclose);
  std::vector<uint8_t> header;
  int64_t total = 0;
  int status = unzGoToFirstFile(m_file);
  while (status == UNZ_OK) {
    if (int64_t(m_entries.size()) >= maxEntries) {
      error = "the archive holds more than " + std::to_string(maxEntries) +
              " entries";
      return false;
    }
    unz_file_info64 info{};
    // Name lengths are 16-bit fields in a zip, so the longest name and its closing NUL fit.
    char name[65536];
    if (unzGetCurrentFileInfo64(m_file, &info, name, sizeof name, nullptr, 0,
                                nullptr, 0) != UNZ_OK) {
      error = "an entry of the central directory cannot be read";
      return false;
    }
    ZipEntry entry;
    // The length comes from the directory and not from the first NUL, so that CheckEntryName sees
    // a NUL inside the name.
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
    // A 64-bit size above the int64_t range turns negative in the conversion and is caught here.
    if (entry.compressedBytes < 0 || entry.uncompressedBytes < 0 ||
        entry.uncompressedBytes > ora::MaxEntryBytes) {
      error = "the entry " + Quoted(entry.name) + " declares " +
              std::to_string(info.uncompressed_size) + " bytes; at most " +
              std::to_string(ora::MaxEntryBytes) + " are accepted";
      return false;
    }
    // A stored entry of 100 bytes may declare up to 164, the 64 being slack for both methods. Read
    // still demands the exact size.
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
    // The sum is tested after each entry, and an entry adds at most MaxEntryBytes, so it cannot
    // pass the two limits' sum.
    total += entry.uncompressedBytes;
    if (total > ora::MaxArchiveBytes) {
      error = "the entries declare more than " +
              std::to_string(ora::MaxArchiveBytes) +
              " bytes together (a zip bomb)";
      return false;
    }
    // These must be set before the header is compared, since LocalDisagreement reads them from
    // `entry`.
    entry.crc = uint32_t(info.crc);
    entry.flags = uint32_t(info.flag);
    bool headerRead = LocalHeader(archive.get(), entry, header);
    std::string disagreement =
        headerRead ? LocalDisagreement(header, entry) : "";
    // This second attempt can improve the message but cannot admit the entry: headerRead becomes
    // true only together with a named disagreement. When nothing disagrees, or the signature is
    // wrong, it stays false and the general message is used.
    if (!headerRead &&
        LocalHeaderByDirectory(archive.get(), unzGetOffset64(m_file), header)) {
      // minizip refused it: say what disagrees, where it can be told.
      disagreement = LocalDisagreement(header, entry);
      headerRead = !disagreement.empty() && disagreement != "signature";
    }
    if (!headerRead || !disagreement.empty()) {
      error = "the local header of the entry " + Quoted(entry.name) +
              (headerRead ? " disagrees with the central directory in its " +
                                disagreement
                          : " is missing or disagrees with the central "
                            "directory");
      return false;
    }
    unz64_file_pos position{};
    unzGetFilePos64(m_file, &position);
    entry.position = position.pos_in_zip_directory;
    entry.centralPosition = position.num_of_file;
    // The size before push_back is the index the new entry will get, 0 for the first. The name is
    // used as key before the move empties `entry`.
    m_byName[entry.name] = m_entries.size();
    m_entries.push_back(std::move(entry));
    status = unzGoToNextFile(m_file);
  }
  // The loop also ends on an error; reaching the end of the list is the one status that means
  // every entry was seen.
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    error = "the archive's central directory is damaged";
    return false;
  }
  return true;
}

// Gives null for an unknown name. The map holds indexes because m_entries reallocates while Open
// fills it; the pointer returned here stays good as long as that vector is unchanged.
const ZipEntry* ZipReader::Find(const std::string& name) const {
  const auto found = m_byName.find(name);
  return found == m_byName.end() ? nullptr : &m_entries[found->second];
}

// `entry` must come from this reader, as its position means nothing in another archive. `bytes`
// keeps its old content when the limit or the opening fails, and is emptied when the data proves
// damaged.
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
  // Reads in steps of at most 1 MiB, which fit minizip's unsigned length and int result: 2.5 MiB
  // takes three reads. A result of 0 here means the stream ended early, a negative one an error.
  // An empty entry skips the loop and goes straight to the extra read.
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
  // Closed before any result is judged, so that no path leaves the entry open. The close is also
  // where minizip reports a CRC mismatch, once all the data has been read.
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
