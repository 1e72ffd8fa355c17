#include "tools/mirelle/openraster/ZipWriter.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace mirelle::tool {
namespace {

using Memory = ZipWriter::Memory;

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* memory = static_cast<Memory*>(stream);
  const uint64_t available = memory->position < memory->bytes.size()
                                 ? memory->bytes.size() - memory->position
                                 : 0;
  const uLong count = uLong(std::min<uint64_t>(size, available));
  std::memcpy(buffer, memory->bytes.data() + memory->position, count);
  memory->position += count;
  return count;
}

uLong ZCALLBACK WriteMemory(voidpf, voidpf stream, const void* buffer,
                            uLong size) {
  auto* memory = static_cast<Memory*>(stream);
  try {
    if (memory->position + size > memory->bytes.size()) {
      memory->bytes.resize(size_t(memory->position + size));
    }
  } catch (const std::bad_alloc&) {
    memory->failed = true;
    return 0;
  }
  std::memcpy(memory->bytes.data() + memory->position, buffer, size);
  memory->position += size;
  return size;
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) {
  return static_cast<Memory*>(stream)->position;
}

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* memory = static_cast<Memory*>(stream);
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = memory->position;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = memory->bytes.size();
  memory->position = base + offset;
  return 0;
}

int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }

int ZCALLBACK MemoryError(voidpf, voidpf stream) {
  return static_cast<Memory*>(stream)->failed ? 1 : 0;
}

constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint32_t Zip64EndSignature = 0x06064b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr size_t EndBytes = 22;  // the end record without a comment

uint64_t ReadLittle(const std::vector<uint8_t>& bytes, size_t at, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | bytes[at + size_t(i)];
  return value;
}

void PutLittle(std::vector<uint8_t>& out, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// minizip writes the zip64 end records only when the central directory
// starts beyond 4 GiB; with more than 65,534 entries its end record says
// 0xFFFF and nothing says how many there are. The records are added here
// before the end record (nothing before them moves), as zip64 has them.
bool AddZip64End(std::vector<uint8_t>& archive, uint64_t entries) {
  if (archive.size() < EndBytes) return false;
  const size_t end = archive.size() - EndBytes;
  if (ReadLittle(archive, end, 4) != EndSignature) return false;
  if (end >= 20 && ReadLittle(archive, end - 20, 4) == Zip64LocatorSignature) {
    return true;  // minizip wrote them
  }
  const uint64_t directoryBytes = ReadLittle(archive, end + 12, 4);
  const uint64_t directoryStart = ReadLittle(archive, end + 16, 4);
  std::vector<uint8_t> records;
  PutLittle(records, Zip64EndSignature, 4);
  PutLittle(records, 44, 8);  // the record's size after this field
  PutLittle(records, 45, 2);  // made by: version 4.5
  PutLittle(records, 45, 2);  // needed: 4.5, for zip64
  PutLittle(records, 0, 4);   // this disk
  PutLittle(records, 0, 4);   // the disk of the central directory
  PutLittle(records, entries, 8);
  PutLittle(records, entries, 8);
  PutLittle(records, directoryBytes, 8);
  PutLittle(records, directoryStart, 8);
  PutLittle(records, Zip64LocatorSignature, 4);
  PutLittle(records, 0, 4);  // the disk of the zip64 end record
  PutLittle(records, end, 8);
  PutLittle(records, 1, 4);  // disks
  archive.insert(archive.begin() + long(end), records.begin(), records.end());
  return true;
}

}  // namespace

ZipWriter::ZipWriter() {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenMemory;
  functions.zread_file = ReadMemory;
  functions.zwrite_file = WriteMemory;
  functions.ztell64_file = TellMemory;
  functions.zseek64_file = SeekMemory;
  functions.zclose_file = CloseMemory;
  functions.zerror_file = MemoryError;
  functions.opaque = &m_memory;
  m_file = zipOpen2_64("archive in memory", APPEND_STATUS_CREATE, nullptr,
                       &functions);
}

ZipWriter::~ZipWriter() {
  if (m_file != nullptr) zipClose(m_file, nullptr);
}

bool ZipWriter::Add(const std::string& name, const std::vector<uint8_t>& bytes,
                    bool stored, std::string& error) {
  if (m_file == nullptr) {
    error = "cannot make the archive";
    return false;
  }
  zip_fileinfo info{};
  // A fixed, valid date (zip's first day) keeps archives reproducible.
  info.tmz_date.tm_mday = 1;
  // No extra field and no 64-bit extension for small entries, so that a
  // stored mimetype's text sits at its fixed offset for file-type sniffing.
  // Deflate may make an entry a little larger than its data: the margin
  // keeps both sizes within what the 32-bit fields hold.
  const int zip64 = uint64_t(bytes.size()) >= 0xFFFF0000u ? 1 : 0;
  if (zipOpenNewFileInZip64(m_file, name.c_str(), &info, nullptr, 0, nullptr, 0,
                            nullptr, stored ? 0 : Z_DEFLATED,
                            stored ? 0 : Z_DEFAULT_COMPRESSION,
                            zip64) != ZIP_OK) {
    error = "cannot add " + name + " to the archive";
    return false;
  }
  size_t done = 0;
  bool written = true;
  while (written && done < bytes.size()) {
    const size_t part = std::min<size_t>(bytes.size() - done, size_t(1) << 24);
    written = zipWriteInFileInZip(m_file, bytes.data() + done,
                                  unsigned(part)) == ZIP_OK;
    done += part;
  }
  if (zipCloseFileInZip(m_file) != ZIP_OK || !written || m_memory.failed) {
    error = m_memory.failed ? "out of memory for the archive"
                            : "cannot write " + name + " into the archive";
    return false;
  }
  ++m_entries;
  return true;
}

bool ZipWriter::Finish(std::vector<uint8_t>& archive, std::string& error) {
  const int result = m_file == nullptr ? ZIP_ERRNO : zipClose(m_file, nullptr);
  m_file = nullptr;
  if (result != ZIP_OK || m_memory.failed) {
    error = m_memory.failed ? "out of memory for the archive"
                            : "cannot finish the archive";
    return false;
  }
  archive = std::move(m_memory.bytes);
  if (m_entries >= 0xFFFF) {
    try {
      if (!AddZip64End(archive, m_entries)) {
        error = "cannot finish the archive";
        return false;
      }
    } catch (const std::bad_alloc&) {
      error = "out of memory for the archive";
      return false;
    }
  }
  return true;
}

}  // namespace mirelle::tool
