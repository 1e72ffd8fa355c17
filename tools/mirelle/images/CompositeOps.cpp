/*
 * Computes the result of one source pixel over one backdrop pixel for each composite operation.
 * CompositePixel starts from the source-over fractions, and PorterDuff either replaces them or
 * reports that the operation is a blend mode. A blend mode then mixes the colours through
 * Separable, one channel at a time, or NonSeparable, all three together, before the weighted sum.
 * OperationOf and StoredBlendMode translate between these operations and the stored blend modes.
 * The functions share no state.
 */
#include "tools/mirelle/images/CompositeOps.h"

#include <algorithm>
#include <cmath>

namespace mirelle::tool {
namespace {

using Op = CompositeOperation;

double Multiply(double b, double s) { return b * s; }
double Screen(double b, double s) { return b + s - b * s; }
// Source values up to 0.5 multiply, higher ones screen, each half stretched to 0..1. Overlay calls
// this with the arguments swapped, so there the backdrop picks the branch.
double HardLight(double b, double s) {
  return s <= 0.5 ? Multiply(b, 2 * s) : Screen(b, 2 * s - 1);
}
double ColorDodge(double b, double s) {
  // The backdrop is tested first, so black stays black even under a full source; the next test
  // keeps 1 - s from being zero in the division.
  if (b == 0) return 0;
  if (s >= 1) return 1;
  return std::min(1.0, b / (1 - s));
}
double ColorBurn(double b, double s) {
  // Mirror of ColorDodge: a full backdrop stays full even when s is 0, and only then is s ruled
  // out as a zero divisor.
  if (b >= 1) return 1;
  if (s <= 0) return 0;
  return 1 - std::min(1.0, (1 - b) / s);
}
double SoftLight(double b, double s) {
  if (s <= 0.5) return b - (1 - 2 * s) * b * (1 - b);
  // The two curves meet at b = 0.25, where both give 0.5, so there is no step in the tones.
  const double d = b <= 0.25 ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
  return b + (2 * s - 1) * (d - b);
}

double Separable(Op op, double b, double s) {
  switch (op) {
    case Op::Multiply:
      return Multiply(b, s);
    case Op::Screen:
      return Screen(b, s);
    case Op::Overlay:
      return HardLight(s, b);
    case Op::Darken:
      return std::min(b, s);
    case Op::Lighten:
      return std::max(b, s);
    case Op::ColorDodge:
      return ColorDodge(b, s);
    case Op::ColorBurn:
      return ColorBurn(b, s);
    case Op::HardLight:
      return HardLight(b, s);
    case Op::SoftLight:
      return SoftLight(b, s);
    case Op::Difference:
      return std::fabs(b - s);
    case Op::Exclusion:
      return b + s - 2 * b * s;
    case Op::LinearDodge:
      return std::min(1.0, b + s);
    case Op::Subtract:
      return std::max(0.0, b - s);
    default:
      return s;
  }
}

// The non-separable modes' helpers, on colours of three channels.
struct Rgb {
  double r, g, b;
};
double Lum(const Rgb& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
Rgb ClipColor(Rgb c) {
  const double l = Lum(c);
  const double n = std::min({c.r, c.g, c.b});
  const double x = std::max({c.r, c.g, c.b});
  double* channels[] = {&c.r, &c.g, &c.b};
  for (double* v : channels) {
    if (n < 0) *v = l + (*v - l) * l / (l - n);
    if (x > 1) *v = l + (*v - l) * (1 - l) / (x - l);
  }
  return c;
}
Rgb SetLum(const Rgb& c, double l) {
  const double d = l - Lum(c);
  return ClipColor({c.r + d, c.g + d, c.b + d});
}
double Sat(const Rgb& c) {
  return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
}
Rgb SetSat(Rgb c, double s) {
  double* v[] = {&c.r, &c.g, &c.b};
  // Sorts pointers, not values, so each result lands in its own channel.
  std::sort(v, v + 3, [](const double* x, const double* y) { return *x < *y; });
  double& min = *v[0];
  double& mid = *v[1];
  double& max = *v[2];
  if (max > min) {
    // mid needs the old max, so it is set before max. With {0.2, 0.5, 0.8} and s = 0.3 the result
    // is {0, 0.15, 0.3}. A grey has no spread to divide by and becomes black; SetLum then restores
    // its lightness.
    mid = (mid - min) * s / (max - min);
    max = s;
  } else {
    mid = max = 0;
  }
  min = 0;
  return c;
}

Rgb NonSeparable(Op op, const Rgb& b, const Rgb& s) {
  switch (op) {
    case Op::Hue:
      return SetLum(SetSat(s, Sat(b)), Lum(b));
    case Op::Saturation:
      return SetLum(SetSat(b, Sat(s)), Lum(b));
    case Op::Color:
      return SetLum(s, Lum(b));
    default:  // Luminosity
      return SetLum(b, Lum(s));
  }
}

// Porter-Duff's fractions of source and backdrop.
bool PorterDuff(Op op, double as, double ab, double& fa, double& fb) {
  // Returns false for a blend mode and leaves fa and fb untouched, so the caller's source-over
  // values stand.
  switch (op) {
    case Op::Clear:
      fa = 0, fb = 0;
      return true;
    case Op::Copy:
      fa = 1, fb = 0;
      return true;
    case Op::Destination:
      fa = 0, fb = 1;
      return true;
    case Op::DestinationOver:
      fa = 1 - ab, fb = 1;
      return true;
    case Op::SourceIn:
      fa = ab, fb = 0;
      return true;
    case Op::DestinationIn:
      fa = 0, fb = as;
      return true;
    case Op::SourceOut:
      fa = 1 - ab, fb = 0;
      return true;
    case Op::DestinationOut:
      fa = 0, fb = 1 - as;
      return true;
    case Op::SourceAtop:
      fa = ab, fb = 1 - as;
      return true;
    case Op::DestinationAtop:
      fa = 1 - ab, fb = as;
      return true;
    case Op::Xor:
      fa = 1 - ab, fb = 1 - as;
      return true;
    case Op::Plus:
      fa = 1, fb = 1;
      return true;
    default:
      return false;
  }
}

}  // namespace

CompositeOperation OperationOf(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal:
      return Op::Normal;
    case BlendMode::Darken:
      return Op::Darken;
    case BlendMode::Multiply:
      return Op::Multiply;
    case BlendMode::Lighten:
      return Op::Lighten;
    case BlendMode::Screen:
      return Op::Screen;
    case BlendMode::LinearDodge:
      return Op::LinearDodge;
    case BlendMode::Overlay:
      return Op::Overlay;
    case BlendMode::Difference:
      return Op::Difference;
    case BlendMode::Subtract:
      return Op::Subtract;
  }
  return Op::Normal;
}

// Searches OperationOf instead of keeping a second table, so the two directions cannot disagree.
// Operations such as Hue or Plus match no mode and give nullopt.
std::optional<BlendMode> StoredBlendMode(CompositeOperation operation) {
  for (int i = 0; i < BlendModeCount; ++i) {
    if (OperationOf(BlendMode(i)) == operation) return BlendMode(i);
  }
  return std::nullopt;
}

Rgba CompositePixel(CompositeOperation op, const Rgba& backdrop,
                    const Rgba& source) {
  const double as = source.a, ab = backdrop.a;
  double fa = 1, fb = 1 - as;
  Rgb mixed{source.r, source.g, source.b};
  // PorterDuff must stay on the left of the && because the call also sets fa and fb.
  if (!PorterDuff(op, as, ab, fa, fb) && op != Op::Normal) {
    // Where the backdrop is transparent the source shows unblended.
    const Rgb b{backdrop.r, backdrop.g, backdrop.b};
    const Rgb s{source.r, source.g, source.b};
    Rgb blended;
    if (op == Op::Hue || op == Op::Saturation || op == Op::Color ||
        op == Op::Luminosity) {
      blended = NonSeparable(op, b, s);
    } else {
      blended = {Separable(op, b.r, s.r), Separable(op, b.g, s.g),
                 Separable(op, b.b, s.b)};
    }
    mixed = {(1 - ab) * s.r + ab * blended.r, (1 - ab) * s.g + ab * blended.g,
             (1 - ab) * s.b + ab * blended.b};
  }
  Rgba out;
  // Plus can add up to more than 1: 0.7 and 0.6 give 1.3, held at 1.
  out.a = std::min(1.0, as * fa + ab * fb);
  // Leaves before the division by out.a below, with transparent black as the result.
  if (out.a <= 0) return Rgba{};
  // Premultiplied sums, then straight again.
  const auto channel = [&](double s, double b) {
    // Multiply of 0.5 at half transparency onto an opaque 0.5 has mixed = 0.25, so this gives 0.25
    // * 0.5 + 0.5 * 0.5 = 0.375. The clamp matters for Plus, whose sum can exceed the limited
    // out.a.
    return std::clamp((s * as * fa + b * ab * fb) / out.a, 0.0, 1.0);
  };
  out.r = channel(mixed.r, backdrop.r);
  out.g = channel(mixed.g, backdrop.g);
  out.b = channel(mixed.b, backdrop.b);
  return out;
}

}  // namespace mirelle::tool
