/*
 * Wraps an anonymous in-memory descriptor that the object owns until its destructor closes it. A
 * failed create, write or read aborts the process.
 */
#include "fuzz/support/MemoryFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace mirelle::fuzz {

MemoryFile::MemoryFile() : fd_(memfd_create("mirelle", MFD_CLOEXEC)) {
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
}

MemoryFile::MemoryFile(const uint8_t* data, size_t size) : MemoryFile() {
  size_t done = 0;
  while (done < size) {
    // write may take only part of the request, so the loop resumes after the bytes already stored.
    const ssize_t n = write(fd_, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  // Writing left the position at the end; users of the handle start at byte 0.
  lseek(fd_, 0, SEEK_SET);
}

MemoryFile::~MemoryFile() { close(fd_); }

EditorHandle MemoryFile::Handle() const {
  // The handle is the descriptor number itself, so it must not be used after this object is gone.
  return reinterpret_cast<EditorHandle>(intptr_t(fd_));
}

std::vector<uint8_t> MemoryFile::Bytes() const {
  struct stat info {};
  if (fstat(fd_, &info) != 0) std::abort();
  std::vector<uint8_t> bytes(size_t(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    // pread takes its own offset and leaves the shared position where it was.
    const ssize_t n =
        pread(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  return bytes;
}

}  // namespace mirelle::fuzz
