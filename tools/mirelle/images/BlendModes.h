// The nine blend modes of the file's blend table, their command-line names
// and the editor's four-character keys for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirelle::tool {

// In the order of the file's blend codes 0 to 8.
enum class BlendMode {
  Normal,
  Darken,
  Multiply,
  Lighten,
  Screen,
  LinearDodge,
  Overlay,
  Difference,
  Subtract,
};
constexpr int BlendModeCount = 9;

const char* BlendModeName(BlendMode mode);
std::optional<BlendMode> BlendModeFromName(const std::string& name);
// "normal, darken, ..." for help texts.
std::string BlendModeNames();

// Linear dodge and subtract have no fixed key: the editor makes one for
// "linearDodge" and "blendSubtraction" with its stringToId (ModuleSession).
struct BlendKeys {
  uint32_t linearDodge = 0;
  uint32_t subtract = 0;
};

uint32_t BlendModeKey(BlendMode mode, const BlendKeys& keys);
std::optional<BlendMode> BlendModeFromKey(uint32_t key, const BlendKeys& keys);

// "Nrml" when the key is four printable characters, else "0x00001000".
std::string KeyText(uint32_t key);

}  // namespace mirelle::tool
