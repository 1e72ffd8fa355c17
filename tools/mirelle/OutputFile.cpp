/*
 * Words the messages for outputs that cannot be written, and puts a finished byte buffer on disk
 * through an OutputFile that is opened, filled and then placed.
 */
#include "tools/mirelle/OutputFile.h"

#include <filesystem>
#include <system_error>

#include "tools/mirelle/TextSafety.h"

namespace fs = std::filesystem;

namespace mirelle::tool {

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + ShownPath(path) + ": " + reason;
}

std::string ExistsText(const std::string& path) {
  return ShownPath(path) + " exists (use --force to replace it)";
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path, ignored));
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

WriteStatus WriteFileAtomically(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                bool overwrite, std::string& error) {
  OutputFile file;
  const WriteStatus opened = file.Open(path, overwrite, error);
  // Exists is passed on unchanged, which lets callers tell a refused overwrite from a failure.
  if (opened != WriteStatus::Written) return opened;
  if (!file.Write(bytes.data(), bytes.size(), error))
    return WriteStatus::Failed;
  return file.Place(error);
}

}  // namespace mirelle::tool
