// Temporary copies of inputs that cannot be read twice (standard input,
// pipes, devices): a file no other name reaches, that the process can open
// again by name (natively /proc/self/fd/N of an unnamed file; on Windows a
// named file held open for deletion on close), gone when the process ends,
// however it ends.
#pragma once

#include <cstddef>
#include <string>

namespace mirelle::tool {

enum class InputKind {
  Regular,     // a regular file (or a link to one) that can be opened
  Stream,      // something else that can be read to its end
  Unreadable,  // missing, a directory, no permission: the reason is given
};

InputKind InputKindOf(const std::string& path, std::string& reason);

class SpoolFile {
 public:
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  bool IsOpen() const;
  bool Write(const char* data, size_t size, std::string& error);
  // Done writing; the file can now be opened by Name().
  bool Finish(std::string& error);
  const std::string& Name() const { return m_name; }
  // Why the file could not be made, when !IsOpen().
  const std::string& Failure() const { return m_failure; }

 private:
  std::string m_name;
  std::string m_failure;
#ifdef _WIN32
  void* m_handle = nullptr;
#else
  int m_fd = -1;
#endif
};

// A new spool file, kept until the process ends; `error` says why it could
// not be made when it is not open.
SpoolFile& NewSpoolFile(std::string& error);

}  // namespace mirelle::tool
