#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::tool {

// The whole file; false when it cannot be opened or read.
bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace mirelle::tool
