// The description's number texts: "%d", "%g" and "%lf" as the C library
// has them, with "." whatever the locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "document/DescriptionNumbers.h"

namespace mirelle {
namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();

// The values are hexadecimal floats, which name one exact double; a decimal literal would add its
// own rounding before the formatter gets to work.
struct GeneralCase {
  double value;
  const char* six;   // "%g"
  const char* nine;  // "%.9g"
};

// Texts as glibc's printf gives them.
const GeneralCase GeneralCases[] = {
    {0x0p+0, "0", "0"},
    {-0x0p+0, "-0", "-0"},
    {0x1p+0, "1", "1"},
    {0x1p-1, "0.5", "0.5"},
    {0x1.010102p-1, "0.501961", "0.501960814"},  // 128/255 in single precision
    {0x1.010102p-8, "0.00392157", "0.00392156886"},  // 1/255
    {0x1.818182p-7, "0.0117647", "0.0117647061"},    // 3/255
    {0x1.010102p-2, "0.25098", "0.250980407"},       // 64/255
    {0x1.fdfdfep-1, "0.996078", "0.996078432"},      // 254/255
    {0x1.4f8b588e368f1p-17, "1e-05", "1e-05"},
    {0x1.3a92a30553261p-13, "0.00015", "0.00015"},
    {0x1.a36e2eb1c432dp-14, "0.0001", "0.0001"},
    {0x1.e24p+16, "123456", "123456"},
    {0x1.2d687p+20, "1.23457e+06", "1234567"},
    {0x1.e847fp+19, "1e+06", "999999.5"},
    {0x1.312cf6p+23, "1e+07", "9999995"},
    {0x1.249ad2594c37dp+332, "1e+100", "1e+100"},
    {-0x1.ac9a7b3b7302fp-996, "-2.5e-300", "-2.5e-300"},
    {0x0.0000000000001p-1022, "4.94066e-324", "4.94065646e-324"},
    {0x1.999999999999ap-4, "0.1", "0.1"},
    {0x1.5555555555555p-1, "0.666667", "0.666666667"},
    {-0x1.5555555555555p-2, "-0.333333", "-0.333333333"},
    {Infinity, "inf", "inf"},
    {-Infinity, "-inf", "-inf"},
    {0x1.b1ae4d6e2ef5p+69, "1e+21", "1e+21"},
};

// Six digits are the default, nine are asked for by argument. "%g" picks its style from the
// exponent after rounding: at six digits 999999.5 rounds to 1000000, whose exponent 6 is no longer
// below the precision, so it prints "1e+06", while nine digits keep "999999.5". At the small end
// 0.0001, with exponent -4, stays plain and 0.00001 turns into "1e-05".
TEST(DescriptionNumbersTest, GeneralFormatMatchesPrintf) {
  for (const GeneralCase& c : GeneralCases) {
    EXPECT_EQ(FormatGeneral(c.value), c.six) << c.nine;
    EXPECT_EQ(FormatGeneral(c.value, 9), c.nine);
  }
  EXPECT_EQ(FormatGeneral(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(DescriptionNumbersTest, DecimalFormat) {
  EXPECT_EQ(FormatDecimal(0), "0");
  EXPECT_EQ(FormatDecimal(800), "800");
  EXPECT_EQ(FormatDecimal(-5), "-5");
  // The magnitude of INT32_MIN does not fit in int32_t, so code that negates first and prints the
  // digits afterwards would overflow here.
  EXPECT_EQ(FormatDecimal(INT32_MIN), "-2147483648");
  EXPECT_EQ(FormatDecimal(0x4E726D6C), "1316121964");
}

struct DecimalCase {
  const char* text;
  bool converts;
  int32_t value;
};

TEST(DescriptionNumbersTest, DecimalParse) {
  // A number is leading white space, at most one sign, then digits up to the first other
  // character. "99999999999999999999" is too large for 64 bits as well, so saturation cannot rest
  // on a wider accumulator alone. The no-break space literal is split because a hex escape takes
  // in the hex digits that follow it, and the "5" would join the escape.
  const DecimalCase cases[] = {
      {"12", true, 12},
      {"12px", true, 12},
      {"1.9", true, 1},
      {" \t\n-7", true, -7},
      {"+42", true, 42},
      {"007", true, 7},
      {"-0", true, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"99999999999999999999", true, INT32_MAX},  // saturates
      {"-99999999999", true, INT32_MIN},
      {"", false, 0},
      {"abc", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"x12", false, 0},
      {"\xC2\xA0"
       "5",
       false, 0},  // no-break space is not white space
  };
  for (const DecimalCase& c : cases) {
    // No case converts to 1234, so this start value shows whether a failed parse wrote to its
    // output.
    int32_t value = 1234;
    EXPECT_EQ(ParseDecimal(c.text, &value), c.converts) << c.text;
    EXPECT_EQ(value, c.converts ? c.value : 1234) << c.text;
  }
}

struct FloatingCase {
  const char* text;
  bool converts;
  double value;
};

// The longest valid prefix counts. An exponent without digits is dropped, so "1e+" is 1; "0x"
// without hex digits is the number 0 followed by text; "infinit" is read as "inf". Overflow is
// decided by the whole number, not by the exponent alone: "0.0000001e400" is 1e393 and becomes
// infinity, "1000000e-400" is 1e-394 and becomes 0. The comparison with strtod runs over this
// table too, so a new row has to agree with both.
const FloatingCase FloatingCases[] = {
    {"0.5", true, 0.5},
    {"1", true, 1.0},
    {"0.501961", true, 0.501961},
    {"  0.25abc", true, 0.25},
    {"\n-0.2", true, -0.2},
    {"+.5", true, 0.5},
    {"5.", true, 5.0},
    {"1e-1", true, 0.1},
    {"1E+2", true, 100.0},
    {"1e", true, 1.0},
    {"1e+", true, 1.0},
    {"2,5", true, 2.0},  // a decimal comma ends the number
    {"0x1p-2", true, 0.25},
    {"0X.8", true, 0.5},
    {"-0x10", true, -16.0},
    {"0x", true, 0.0},
    {"0xg", true, 0.0},
    {"0x.p1", true, 0.0},
    {"inf", true, Infinity},
    {"-Infinity", true, -Infinity},
    {"infinit", true, Infinity},
    {"0x.", true, 0.0},
    {"1e999", true, Infinity},
    {"-1e999", true, -Infinity},
    {"1e-999", true, 0.0},
    {"0.000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000001",
     true, 0.0},
    {"1000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000000e1",
     true, Infinity},
    {"0.0000001e400", true, Infinity},
    {"1000000e-400", true, 0.0},
    {"0x1p99999", true, Infinity},
    {"4.9e-324", true, 0x0.0000000000001p-1022},
    {"", false, 0},
    {" ", false, 0},
    {"abc", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"+-1", false, 0},
    {"e5", false, 0},
    {"in", false, 0},
    {".e1", false, 0},
};

TEST(DescriptionNumbersTest, FloatingParse) {
  for (const FloatingCase& c : FloatingCases) {
    double value = 1234;
    EXPECT_EQ(ParseFloating(c.text, &value), c.converts) << c.text;
    EXPECT_EQ(value, c.converts ? c.value : 1234) << c.text;
  }
  // NaN compares unequal to itself, so it cannot go through the table's EXPECT_EQ. The second text
  // covers a sign, capitals, the parenthesised suffix and trailing text.
  double value = 0;
  ASSERT_TRUE(ParseFloating("nan", &value));
  EXPECT_TRUE(std::isnan(value));
  ASSERT_TRUE(ParseFloating("-NAN(123)x", &value));
  EXPECT_TRUE(std::isnan(value));
}

#ifndef _WIN32
// glibc's strtod and sscanf in the "C" locale are the reference. (glibc's
// sscanf refuses "0x" and "infinit", prefixes it cannot push back; strtod
// takes their longest number.)
TEST(DescriptionNumbersTest, ParsesAsTheCLibraryDoes) {
  for (const FloatingCase& c : FloatingCases) {
    char* end = nullptr;
    const double expected = std::strtod(c.text, &end);
    // strtod returns 0 for "0" and also for text it cannot convert; the end pointer, left at the
    // start on failure, tells the two apart.
    const bool converts = end != c.text;
    double value = 1234;
    EXPECT_EQ(ParseFloating(c.text, &value), converts) << c.text;
    if (converts) {
      EXPECT_EQ(value, expected) << c.text;
    }
  }
  // The list stops at the limits of int, because C leaves the result of "%d" undefined for a
  // number that does not fit.
  for (const char* text : {"12", "12px", "1.9", " -7", "+42", "", "abc", "- 5",
                           "+-5", "2147483647", "-2147483648"}) {
    int expected = 1234;
    // sscanf answers EOF for "" and 0 for "abc", so success is tested as exactly one conversion.
    const bool converts = std::sscanf(text, "%d", &expected) == 1;
    int32_t value = 1234;
    EXPECT_EQ(ParseDecimal(text, &value), converts) << text;
    if (converts) {
      EXPECT_EQ(value, expected) << text;
    }
  }
}
#endif

TEST(DescriptionNumbersTest, NearestFloat) {
  EXPECT_EQ(NearestFloat(0.501961), 0.501961f);
  EXPECT_EQ(NearestFloat(-0.2), -0.2f);
  EXPECT_EQ(NearestFloat(double(FLT_MAX)), FLT_MAX);
  // Up to halfway to the next power of two the nearest value is FLT_MAX.
  EXPECT_EQ(NearestFloat(double(FLT_MAX) + 0x1p102), FLT_MAX);
  // FLT_MAX is 2^128 - 2^104, so adding 2^103 lands exactly halfway to 2^128. The tie goes to the
  // even neighbour, which is 2^128 and therefore infinity.
  EXPECT_EQ(NearestFloat(double(FLT_MAX) + 0x1p103), HUGE_VALF);
  EXPECT_EQ(NearestFloat(-1e300), -HUGE_VALF);
  EXPECT_EQ(NearestFloat(Infinity), HUGE_VALF);
  EXPECT_EQ(NearestFloat(1e-300), 0.0f);
  EXPECT_TRUE(std::isnan(NearestFloat(std::nan(""))));
}

}  // namespace
}  // namespace mirelle
