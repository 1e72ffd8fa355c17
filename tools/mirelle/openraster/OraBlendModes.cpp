/*
 * Translates between composite-op names and the tool's operations through a single table searched
 * in both directions. Reading looks a name up to get its operation; writing first turns the
 * BlendMode into an operation with OperationOf and then looks up the name.
 */
#include "tools/mirelle/openraster/OraBlendModes.h"

namespace mirelle::tool {
namespace {

struct NamedOperation {
  CompositeOperation operation;
  const char* name;
};

// Each operation and each name stands here once, so what is written reads back as the same
// operation. The searches take the first match, so a second name for an operation would be read
// but never written.
constexpr NamedOperation Operations[] = {
    {CompositeOperation::Normal, "svg:src-over"},
    {CompositeOperation::Multiply, "svg:multiply"},
    {CompositeOperation::Screen, "svg:screen"},
    {CompositeOperation::Overlay, "svg:overlay"},
    {CompositeOperation::Darken, "svg:darken"},
    {CompositeOperation::Lighten, "svg:lighten"},
    {CompositeOperation::ColorDodge, "svg:color-dodge"},
    {CompositeOperation::ColorBurn, "svg:color-burn"},
    {CompositeOperation::HardLight, "svg:hard-light"},
    {CompositeOperation::SoftLight, "svg:soft-light"},
    {CompositeOperation::Difference, "svg:difference"},
    {CompositeOperation::Exclusion, "svg:exclusion"},
    {CompositeOperation::Hue, "svg:hue"},
    {CompositeOperation::Saturation, "svg:saturation"},
    {CompositeOperation::Color, "svg:color"},
    {CompositeOperation::Luminosity, "svg:luminosity"},
    // Linear dodge, as Krita reads and writes it (MyPaint reads it as the
    // Porter-Duff operator).
    {CompositeOperation::LinearDodge, "svg:plus"},
    {CompositeOperation::Subtract, "krita:subtract"},
    {CompositeOperation::Clear, "svg:clear"},
    {CompositeOperation::Copy, "svg:src"},
    {CompositeOperation::Destination, "svg:dst"},
    {CompositeOperation::DestinationOver, "svg:dst-over"},
    {CompositeOperation::SourceIn, "svg:src-in"},
    {CompositeOperation::DestinationIn, "svg:dst-in"},
    {CompositeOperation::SourceOut, "svg:src-out"},
    {CompositeOperation::DestinationOut, "svg:dst-out"},
    {CompositeOperation::SourceAtop, "svg:src-atop"},
    {CompositeOperation::DestinationAtop, "svg:dst-atop"},
    {CompositeOperation::Xor, "svg:xor"},
};

}  // namespace

std::optional<CompositeOperation> OperationFromCompositeOp(
    const std::string& op) {
  // No name counts as normal, in step with IsNormalOp in the merge plan.
  if (op.empty()) return CompositeOperation::Normal;
  for (const NamedOperation& entry : Operations) {
    // The match is exact, case included: "svg:Multiply" yields nullopt, which NodeOperation turns
    // into normal with a warning if it has a sink.
    if (op == entry.name) return entry.operation;
  }
  return std::nullopt;
}

// The result points to a string literal, so callers may keep it without copying. A new mode needs
// its operation in the table, or it would silently be written as normal.
const char* CompositeOpName(BlendMode mode) {
  const CompositeOperation operation = OperationOf(mode);
  for (const NamedOperation& entry : Operations) {
    if (entry.operation == operation) return entry.name;
  }
  return "svg:src-over";  // not reached: every mode's operation is named
}

}  // namespace mirelle::tool
