#include "tools/mirelle/OutputFile.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace mirelle::tool {
namespace {

long ProcessId() {
#ifdef _WIN32
  return long(GetCurrentProcessId());
#else
  return long(getpid());
#endif
}

}  // namespace

std::string TemporarySibling(const std::string& path) {
  static std::atomic<int> counter{0};
  const fs::path target(path);
  const fs::path name = "." + target.filename().string() + "." +
                        std::to_string(ProcessId()) + "-" +
                        std::to_string(counter++) + ".tmp";
  return (target.parent_path() / name).string();
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

WriteStatus CommitTemporary(const std::string& temporary,
                            const std::string& path, bool overwrite,
                            std::string& error) {
  if (!overwrite && PathExists(path)) {
    RemoveQuietly(temporary);
    error = path + " exists (use --force to replace it)";
    return WriteStatus::Exists;
  }
  std::error_code failure;
  fs::rename(temporary, path, failure);
  if (failure) {
    RemoveQuietly(temporary);
    error = "cannot write " + path + ": " + failure.message();
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

WriteStatus WriteFileAtomically(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                bool overwrite, std::string& error) {
  if (!overwrite && PathExists(path)) {
    error = path + " exists (use --force to replace it)";
    return WriteStatus::Exists;
  }
  const std::string temporary = TemporarySibling(path);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                std::streamsize(bytes.size()));
      out.close();
    }
    if (!out) {
      RemoveQuietly(temporary);
      error = "cannot write " + path;
      return WriteStatus::Failed;
    }
  }
  return CommitTemporary(temporary, path, overwrite, error);
}

}  // namespace mirelle::tool
