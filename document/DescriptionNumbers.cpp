#include "document/DescriptionNumbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace mirelle {
namespace {

// isspace in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// For a number that from_chars found out of range: whether its magnitude is
// above 1 (it overflowed) rather than below (it underflowed). [first, last)
// is the matched text after the sign and any "0x".
bool Overflowed(const char* first, const char* last, bool hex) {
  const char* q = first;
  bool seenPoint = false;
  bool seenNonZero = false;
  int64_t integerDigits = 0;
  int64_t leadingFractionZeros = 0;
  for (; q < last && ((hex ? IsHexDigit(*q) : IsDigit(*q)) || *q == '.'); ++q) {
    if (*q == '.') {
      seenPoint = true;
      continue;
    }
    if (!seenNonZero && *q == '0') {
      if (seenPoint) ++leadingFractionZeros;
      continue;
    }
    seenNonZero = true;
    if (!seenPoint) ++integerDigits;
  }
  int64_t magnitude =
      integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
  if (hex) magnitude *= 4;
  int64_t exponent = 0;
  if (q < last && (hex ? (*q == 'p' || *q == 'P') : (*q == 'e' || *q == 'E'))) {
    ++q;
    bool negative = false;
    if (q < last && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q < last && IsDigit(*q); ++q) {
      if (exponent < (int64_t(1) << 40)) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

}  // namespace

std::string FormatDecimal(int32_t value) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, value);
  return std::string(text, written.ptr);
}

std::string FormatGeneral(double value, int precision) {
  char text[256];
  const auto written = std::to_chars(text, text + sizeof text, value,
                                     std::chars_format::general, precision);
  return std::string(text, written.ptr);
}

bool ParseDecimal(const char* text, int32_t* value) {
  if (text == nullptr) return false;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!IsDigit(*p)) return false;
  int64_t magnitude = 0;
  constexpr int64_t cap = int64_t(INT32_MAX) + 1;
  for (; IsDigit(*p); ++p) {
    magnitude = magnitude * 10 + (*p - '0');
    if (magnitude > cap) magnitude = cap;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  *value = int32_t(signedValue > INT32_MAX ? INT32_MAX : signedValue);
  return true;
}

bool ParseFloating(const char* text, double* value) {
  if (text == nullptr) return false;
  const char* p = text;
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* end = p + std::strlen(p);
  // from_chars reads hexadecimal digits only without their "0x"; "0x" not
  // followed by a hexadecimal digit is the number 0 and a stray "x".
  const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') &&
                   (IsHexDigit(p[2]) || (p[2] == '.' && IsHexDigit(p[3])));
  const char* digits = hex ? p + 2 : p;
  if (*digits == '+' || *digits == '-') return false;  // one sign only
  double result = 0;
  const auto parsed = std::from_chars(
      digits, end, result,
      hex ? std::chars_format::hex : std::chars_format::general);
  if (parsed.ec == std::errc::invalid_argument) return false;
  if (parsed.ec == std::errc::result_out_of_range) {
    result = Overflowed(digits, parsed.ptr, hex)
                 ? std::numeric_limits<double>::infinity()
                 : 0.0;
  }
  *value = negative ? -result : result;
  return true;
}

float NearestFloat(double value) {
  // Halfway between FLT_MAX and the next power of two: from here on the
  // nearest single-precision value is infinity.
  constexpr double toInfinity = double(FLT_MAX) + 0x1p103;
  if (value >= toInfinity) return std::numeric_limits<float>::infinity();
  if (value <= -toInfinity) return -std::numeric_limits<float>::infinity();
  if (value > double(FLT_MAX)) return FLT_MAX;
  if (value < -double(FLT_MAX)) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace mirelle
