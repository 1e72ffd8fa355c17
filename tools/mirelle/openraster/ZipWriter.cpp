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
  const int zip64 = bytes.size() >= 0xFFFFFFFFu ? 1 : 0;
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
  return true;
}

}  // namespace mirelle::tool
