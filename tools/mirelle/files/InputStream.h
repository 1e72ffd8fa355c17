// Inputs opened for reading by their UTF-8 names. On Windows a spool file is
// held open for deletion on close, and only an opener that shares deletion
// (and writing) reaches it; the C runtime's own openers share neither, so
// every reader of an input by name opens it here.
#pragma once

#include <cstdio>
#include <istream>
#include <memory>
#include <string>

#ifdef _WIN32
#include <ext/stdio_filebuf.h>
#else
#include <fstream>
#endif

namespace mirelle::tool {

// fopen(name, "rb"); null with errno set when the file cannot be opened.
std::FILE* OpenForReading(const std::string& name);

// Reads as std::ifstream does, from the file opened as OpenForReading opens
// it.
class InputStream : public std::istream {
 public:
  explicit InputStream(const std::string& name,
                       std::ios::openmode mode = std::ios::binary);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

 private:
#ifdef _WIN32
  std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> m_buffer;
#else
  std::filebuf m_buffer;
#endif
};

}  // namespace mirelle::tool
