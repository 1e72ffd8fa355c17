// The document file as the editor opens it for the module: a Win32 HANDLE on
// Windows, a file descriptor natively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/HostCallBlock.h"

namespace mirelle::editor {

class EditorFile {
 public:
  static EditorFile OpenForReading(const std::string& path);
  static EditorFile CreateForWriting(const std::string& path);
  // A file that holds `bytes`, opened for reading (a temporary file).
  static EditorFile FromBytes(const std::vector<uint8_t>& bytes);
  EditorFile(EditorFile&& other) noexcept;
  EditorFile& operator=(EditorFile&& other) noexcept;
  ~EditorFile();

  bool IsOpen() const { return handle_ != Invalid(); }
  EditorHandle Handle() const { return handle_; }
  // Where the file stands now (the offset the next read starts at), or -1.
  int64_t Position() const;
  void Close();

  static EditorHandle Invalid();

 private:
  EditorFile() = default;
  EditorHandle handle_ = Invalid();
  std::string removeOnClose_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// A fresh path in the temporary directory, ending with `suffix`.
std::string TemporaryPath(const std::string& suffix);

}  // namespace mirelle::editor
