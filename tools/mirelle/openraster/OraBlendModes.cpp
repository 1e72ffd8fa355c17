#include "tools/mirelle/openraster/OraBlendModes.h"

namespace mirelle::tool {
namespace {

struct CompositeOp {
  BlendMode mode;
  const char* name;
};

// In the order of BlendMode.
constexpr CompositeOp CompositeOps[] = {
    {BlendMode::Normal, "svg:src-over"},
    {BlendMode::Darken, "svg:darken"},
    {BlendMode::Multiply, "svg:multiply"},
    {BlendMode::Lighten, "svg:lighten"},
    {BlendMode::Screen, "svg:screen"},
    {BlendMode::LinearDodge, "svg:plus"},
    {BlendMode::Overlay, "svg:overlay"},
    {BlendMode::Difference, "svg:difference"},
    {BlendMode::Subtract, "krita:subtract"},
};
static_assert(sizeof CompositeOps / sizeof CompositeOps[0] == BlendModeCount);

}  // namespace

const char* CompositeOpName(BlendMode mode) {
  return CompositeOps[int(mode)].name;
}

std::optional<BlendMode> BlendModeFromCompositeOp(const std::string& op) {
  // No attribute means the default, source-over.
  if (op.empty()) return BlendMode::Normal;
  for (const CompositeOp& entry : CompositeOps) {
    if (op == entry.name) return entry.mode;
  }
  return std::nullopt;
}

}  // namespace mirelle::tool
