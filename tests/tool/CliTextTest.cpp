// What the tool shows of names and numbers: text output escapes every
// control and bidirectional character, options take decimal numbers only
// and say their range in words, usage errors begin with "mirelle:".
#include <gtest/gtest.h>

#include <sstream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/files/TextSafety.h"

using namespace mirelle::tool;

namespace {

TEST(CliText, EscapesControlsBidiAndBytesThatAreNotUtf8) {
  // A literal is split where a hex escape would swallow the letters after it: in "\xBC" "ber" the
  // b and e are hex digits too. The row with a NUL passes its length, 5, because a plain literal
  // would end at the NUL.
  const struct {
    std::string text, shown;
  } cases[] = {
      {"Sky & Sea", "Sky & Sea"},
      {"Notiz \xC3\xBC"
       "ber",
       "Notiz \xC3\xBC"
       "ber"},                                                   // ü kept
      {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2\xE5\xAD\x97"},  // CJK kept
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {std::string("nul\0x", 5), "nul\\u0000x"},
      {"\x1B[31mred", "\\u001b[31mred"},  // ESC
      {"del\x7F", "del\\u007f"},          // DEL
      {"csi\xC2\x9B"
       "2J",
       "csi\\u009b2J"},                 // C1 CSI
      {"\xC2\x85next", "\\u0085next"},  // C1 NEL
      {"abc\xE2\x80\xAE"
       "gnp.exe",
       "abc\\u202egnp.exe"},  // RLO
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
       "\\u202a\\u202b\\u202c\\u202d"},  // LRE..LRO
      {"\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "\\u2066\\u2067\\u2068\\u2069"},  // isolates
      {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200e\\u200f\\u061c"},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\\u2028\\u2029"},  // separators
      {"bad\xFF\xC3", "bad\\xff\\xc3"},                // not UTF-8
      {"\xC0\xAF", "\\xc0\\xaf"},                      // overlong
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},             // surrogate
      {"C:\\dir\\f", "C:\\dir\\f"},                    // kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(EscapedText(c.text), c.shown);
  }
  // Inside quotes the backslash and the quote must be escaped as well, or the end of the quoted
  // text would be ambiguous. EscapedText alone leaves a backslash as it is.
  EXPECT_EQ(QuotedText("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  EXPECT_TRUE(
      IsUtf8("Notiz \xC3\xBC"
             "ber"));
  EXPECT_FALSE(IsUtf8("caf\xE9"));
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));
}

// The trace in the loop reads args[3] and args[4] as option and value, so a row needs at least
// five arguments.
struct NumberCase {
  std::vector<std::string> args;
  std::string error;  // "" when accepted
};

TEST(CliText, OptionNumbersAreDecimalWithTheirRangeInWords) {
  const std::string opacity =
      " is not an opacity (a decimal number from 0 to 255)";
  const std::string index =
      " is not an index (a decimal number, counted from 0)";
  // "0" is accepted, but a leading zero as in "010" is refused, so no number can be mistaken for
  // octal. 256 is one past the opacity range, and 99999999999 does not fit a 32-bit int.
  const std::vector<NumberCase> cases = {
      {{"pack", "o.mirl", "a.png", "--opacity", "0"}, ""},
      {{"pack", "o.mirl", "a.png", "--opacity", "255"}, ""},
      {{"pack", "o.mirl", "a.png", "--opacity", "010"},
       "--opacity: \"010\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--opacity", "0x10"},
       "--opacity: \"0x10\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--opacity", "256"},
       "--opacity: \"256\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--opacity", "+5"},
       "--opacity: \"+5\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--opacity", "1e2"},
       "--opacity: \"1e2\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--opacity", " 5"},
       "--opacity: \" 5\"" + opacity},
      {{"pack", "o.mirl", "a.png", "--hidden", "0"}, ""},
      {{"pack", "o.mirl", "a.png", "--hidden", "-1"},
       "--hidden: \"-1\"" + index},
      {{"pack", "o.mirl", "a.png", "--hidden", "99999999999"},
       "--hidden: \"99999999999\"" + index},
      {{"export", "f.mirl", "dir", "--layer", "12"}, ""},
      {{"export", "f.mirl", "dir", "--layer", "010"},
       "--layer: \"010\"" + index},
      {{"export", "f.mirl", "dir", "--layer", "-1"}, "--layer: \"-1\"" + index},
      {{"export", "f.mirl", "dir", "--layer", "0b1"},
       "--layer: \"0b1\"" + index},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.args[3] + " " + c.args[4]);
    std::ostringstream out, err;
    const ParsedArguments parsed = ParseArguments(c.args, out, err);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.proceed) << err.str();
    } else {
      EXPECT_FALSE(parsed.proceed);
      EXPECT_EQ(parsed.exitCode, ExitUsage);
      // The whole error text is compared, so any further line printed by the parser would fail the
      // row.
      EXPECT_EQ(err.str(), "mirelle: " + c.error +
                               "\nRun with --help for more information.\n");
    }
  }
  // Acceptance alone does not show that the value arrives, so one parsed number is read back.
  EXPECT_EQ(ParseArguments({"pack", "o.mirl", "a.png", "--opacity", "12"},
                           std::cout, std::cerr)
                .commandLine.opacities,
            std::vector<int>{12});
}

TEST(CliText, EveryUsageErrorBeginsWithTheToolsName) {
  // In order: no command, an unknown one, no file, no output, two names for one input, and a
  // hidden index beyond the single input.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"info"},
      {"flatten", "a.mirl"},
      {"pack", "o.mirl", "a.png", "--name", "x", "--name", "y"},
      {"pack", "o.mirl", "a.png", "--hidden", "3"},
  };
  for (const auto& args : cases) {
    std::ostringstream out, err;
    const ParsedArguments parsed = ParseArguments(args, out, err);
    EXPECT_EQ(parsed.exitCode, ExitUsage);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(err.str().rfind("mirelle: ", 0), 0u) << err.str();
  }
}

}  // namespace
