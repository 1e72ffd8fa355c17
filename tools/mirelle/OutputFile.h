// Outputs are written beside their final path under a temporary name and
// renamed into place only when complete, so that a failure never leaves a
// truncated output and never damages an existing file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

enum class WriteStatus {
  Written,
  Exists,  // the output exists and overwriting was not asked for
  Failed,
};

// A fresh name in the folder of `path` (".NAME.<process>-<n>.tmp").
std::string TemporarySibling(const std::string& path);

// Renames the finished `temporary` to `path`; removes `temporary` when that
// fails or when `path` exists and `overwrite` is false.
WriteStatus CommitTemporary(const std::string& temporary,
                            const std::string& path, bool overwrite,
                            std::string& error);

WriteStatus WriteFileAtomically(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                bool overwrite, std::string& error);

bool PathExists(const std::string& path);
void RemoveQuietly(const std::string& path);

}  // namespace mirelle::tool
