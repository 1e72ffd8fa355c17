// An editor file held in memory (a memfd): the fuzz targets open and save
// many thousand files a second without touching the disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/HostCallBlock.h"

namespace mirelle::fuzz {

class MemoryFile {
 public:
  MemoryFile();  // empty, open for reading and writing
  MemoryFile(const uint8_t* data, size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  EditorHandle Handle() const;
  // The whole content, whatever the current position.
  std::vector<uint8_t> Bytes() const;

 private:
  int fd_;
};

}  // namespace mirelle::fuzz
