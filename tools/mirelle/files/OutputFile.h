// Outputs appear at their target only when complete. The bytes go to a
// temporary file in the target's folder that no name reaches (an unnamed
// file where the system has them, otherwise one made exclusively under an
// unpredictable name), so that no file but the target is ever created,
// truncated or written, and a killed run leaves nothing behind where the
// system allows. Placing the file is the existence check: without
// `overwrite` an existing target, even one that appeared meanwhile, is kept.
// A target that is a link to a regular file is written through to that file
// (unless the name is one the tool made itself: LinkPolicy::Refuse); one
// that exists and is not a regular file is refused, and so is a name that
// reaches a stream of the process or a device (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, NUL): standard output is written only through "-".
// Replacing a file keeps its mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/HostCallBlock.h"

namespace mirelle::tool {

enum class WriteStatus {
  Written,
  Exists,  // the output exists and overwriting was not asked for
  Failed,
};

// Whether a target that is a link is written through to the file it names
// (names the user typed) or refused (names the tool made, such as export's
// per-layer files, which a planted link must never redirect).
enum class LinkPolicy { WriteThrough, Refuse };

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // discards an output that was not placed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Checks the target and makes the temporary file; `error` says why not.
  WriteStatus Open(const std::string& path, bool overwrite, std::string& error,
                   LinkPolicy links = LinkPolicy::WriteThrough);
  // An output for `out` (standard output): the bytes gather in an unnamed
  // temporary file and go to `out` only when Place is called, so that a
  // failure sends nothing.
  WriteStatus OpenForStream(std::ostream& out, std::string& error);
  // The temporary file, for the module's writer.
  EditorHandle Handle() const;
  bool Write(const void* data, size_t size, std::string& error);
  // Puts the finished file at its target (or keeps the existing one and
  // says so); the temporary file is gone either way.
  WriteStatus Place(std::string& error);
  // After a writer reported only that it failed: whether the file can take
  // `bytes` more, by writing them at its end; the system's reason when it
  // cannot (a full disk, a size limit), "" when it can.
  std::string WhyUnwritable(int64_t bytes);
  // Drops the temporary file.
  void Discard();

 private:
  WriteStatus PlaceInStream(std::string& error);
  bool Rewind(std::string& error);
  long ReadSome(char* data, size_t size, std::string& error);
  std::string m_path;  // as the user named it, for messages
  std::ostream* m_stream = nullptr;
  std::string m_folder;  // the folder of the file that is written
  std::string m_name;    // its name in that folder
  bool m_overwrite = false;
#ifdef _WIN32
  void* m_handle = nullptr;
  bool m_marked = false;  // the system deletes the file when it is closed
#else
  int m_folderFd = -1;
  int m_fd = -1;
#endif
  std::string m_temporaryName;  // "" while the file has no name
};

// What OutputFile::Open would say of the target, without making anything:
// for refusing before the work that makes the output.
WriteStatus CheckOutputTarget(const std::string& path, bool overwrite,
                              std::string& error,
                              LinkPolicy links = LinkPolicy::WriteThrough);

// Writes `bytes` to `path` through an OutputFile; "-" is `standardOutput`
// when one is given.
WriteStatus WriteFileAtomically(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                bool overwrite, std::string& error,
                                std::ostream* standardOutput = nullptr,
                                LinkPolicy links = LinkPolicy::WriteThrough);

// The argument that names standard output.
inline constexpr const char* StandardOutputName = "-";
// "standard output" for "-", else the path as text output shows it.
std::string ShownOutput(const std::string& path);

// "cannot write PATH: REASON", "PATH exists (use --force to replace it)".
std::string CannotWrite(const std::string& path, const std::string& reason);
std::string ExistsText(const std::string& path);

// Whether anything (a link included) has this name.
bool PathExists(const std::string& path);
void RemoveQuietly(const std::string& path);

}  // namespace mirelle::tool
