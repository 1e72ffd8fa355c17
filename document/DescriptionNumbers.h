// Number texts of the description in the C library's formats ("%d", "%g",
// "%lf"), produced and read the same way whatever locale the editor's
// process has set: a decimal point is always ".".
#pragma once

#include <cstdint>
#include <string>

namespace mirelle {

// "%d".
std::string FormatDecimal(int32_t value);
// "%.<precision>g" (precision 6 is plain "%g").
std::string FormatGeneral(double value, int precision = 6);

// sscanf "%d": leading white space, an optional sign, then decimal digits up
// to the first other character ("12px" gives 12). False when no digit
// follows. A value beyond the signed 32-bit range saturates.
bool ParseDecimal(const char* text, int32_t* value);
// sscanf "%lf": leading white space, then a decimal, exponent-notation,
// hexadecimal ("0x1p-2"), infinity or NaN number, as strtod reads it in the
// "C" locale. False when no number starts there.
bool ParseFloating(const char* text, double* value);

// The single-precision value nearest to `value` (infinity beyond the range),
// without the undefined behaviour of converting an out-of-range double.
float NearestFloat(double value);

}  // namespace mirelle
