#include "tools/mirelle/images/BlendModes.h"

#include <cstdio>

#include "host/Protocol.h"

namespace mirelle::tool {
namespace {

struct ModeEntry {
  const char* name;
  uint32_t fixedKey;  // 0: looked up from the editor
};

// In the order of the stored blend codes: the keys are the vocabulary's
// blend table (host/Protocol.h).
static_assert(BlendModeCount == BlendCodeCount);
constexpr ModeEntry Modes[BlendModeCount] = {
    {"normal", FixedBlendKeys[0]},   {"darken", FixedBlendKeys[1]},
    {"multiply", FixedBlendKeys[2]}, {"lighten", FixedBlendKeys[3]},
    {"screen", FixedBlendKeys[4]},   {"linear-dodge", FixedBlendKeys[5]},
    {"overlay", FixedBlendKeys[6]},  {"difference", FixedBlendKeys[7]},
    {"subtract", FixedBlendKeys[8]},
};

}  // namespace

const char* BlendModeName(BlendMode mode) { return Modes[int(mode)].name; }

std::optional<BlendMode> BlendModeFromName(const std::string& name) {
  for (int i = 0; i < BlendModeCount; ++i) {
    if (name == Modes[i].name) return BlendMode(i);
  }
  return std::nullopt;
}

std::string BlendModeNames() {
  std::string names;
  for (int i = 0; i < BlendModeCount; ++i) {
    if (i > 0) names += ", ";
    names += Modes[i].name;
  }
  return names;
}

uint32_t BlendModeKey(BlendMode mode, const BlendKeys& keys) {
  if (mode == BlendMode::LinearDodge) return keys.linearDodge;
  if (mode == BlendMode::Subtract) return keys.subtract;
  return Modes[int(mode)].fixedKey;
}

std::optional<BlendMode> BlendModeFromKey(uint32_t key, const BlendKeys& keys) {
  // The run-time keys first, as the module compares them; a key the editor
  // did not make (0) matches nothing.
  if (key != 0 && key == keys.linearDodge) return BlendMode::LinearDodge;
  if (key != 0 && key == keys.subtract) return BlendMode::Subtract;
  for (int i = 0; i < BlendModeCount; ++i) {
    if (Modes[i].fixedKey != 0 && key == Modes[i].fixedKey) {
      return BlendMode(i);
    }
  }
  return std::nullopt;
}

std::string KeyText(uint32_t key) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char((key >> shift) & 0xFF);
    if (c < 0x20 || c > 0x7E) {
      char hex[11];
      std::snprintf(hex, sizeof hex, "0x%08X", unsigned(key));
      return hex;
    }
    text += c;
  }
  return text;
}

}  // namespace mirelle::tool
