#include "tools/mirelle/InputFile.h"

#include <filesystem>
#include <fstream>

namespace mirelle::tool {

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  // One read of the whole file, not a byte at a time.
  return bool(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

}  // namespace mirelle::tool
