#include "tools/mirelle/InputFile.h"

#include <fstream>
#include <iterator>

namespace mirelle::tool {

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in),
               std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace mirelle::tool
