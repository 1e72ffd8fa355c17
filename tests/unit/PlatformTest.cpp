// The platform layer: UTF-8/UTF-16 conversions as the flagless Win32 calls
// do them, file positioning and size, and resource lookup by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/EditorFile.h"
#include "platform/Platform.h"

#ifdef _WIN32
#include <windows.h>
#undef FindResource  // the platform layer's, not the A/W macro
#endif

namespace mirelle::platform {
namespace {

using Units = std::u16string;
using Bytes = std::string;

// The well-formed table is checked in both directions. In the ill-formed ones, one member is the
// broken input and the other the expected result. Members built from literals end at the first
// NUL, so a case with an embedded NUL needs an explicit length.
struct UtfCase {
  const char* what;
  Bytes utf8;
  Units utf16;
};

// Well-formed text: both directions give each other.
const UtfCase wellFormed[] = {
    {"empty", "", u""},
    {"ASCII", "Layer 1", u"Layer 1"},
    {"two-byte", "Ebene \xC3\xBC", u"Ebene \u00FC"},
    {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
    {"last of the basic plane", "\xEF\xBF\xBF", u"\uFFFF"},
    {"emoji, a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"first supplementary", "\xF0\x90\x80\x80", u"\U00010000"},
    {"last code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"mixed", "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xA8z",
     u"a\u00E9\u65E5\U0001F3A8z"},
};

// Converts in two calls: the first, without output, gives the number of units, the second fills a
// string of that size and must return the same number. Empty text gives 0 and skips the second
// call.
Units ToUtf16(const Bytes& text) {
  const int n = Utf8ToUtf16(text.data(), int(text.size()), nullptr, 0);
  Units out(size_t(n), u'\0');
  if (n > 0) {
    EXPECT_EQ(Utf8ToUtf16(text.data(), int(text.size()), &out[0], n), n);
  }
  return out;
}

// The mirror of ToUtf16, with the count in bytes: the euro sign is one unit but three bytes.
Bytes ToUtf8(const Units& text) {
  const int n = Utf16ToUtf8(text.data(), int(text.size()), nullptr, 0);
  Bytes out(size_t(n), '\0');
  if (n > 0) {
    EXPECT_EQ(Utf16ToUtf8(text.data(), int(text.size()), &out[0], n), n);
  }
  return out;
}

TEST(PlatformUtf, WellFormedTextConvertsBothWays) {
  for (const UtfCase& c : wellFormed) {
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.what;
  }
}

TEST(PlatformUtf, CountsWithoutOutputAreTheUnitsNeeded) {
  // Six ASCII characters and u-umlaut: 8 bytes, 7 units.
  EXPECT_EQ(Utf8ToUtf16("Ebene \xC3\xBC", 8, nullptr, 0), 7);
  EXPECT_EQ(Utf16ToUtf8(u"\u00FC", 1, nullptr, 0), 2);
  // The pair is counted as one character of four bytes; its halves taken singly would need three
  // bytes each, six in all.
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600", 2, nullptr, 0), 4);
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80", 4, nullptr, 0), 2);
  // Only the given count is converted, not up to a terminator.
  EXPECT_EQ(Utf8ToUtf16("abc\0def", 7, nullptr, 0), 7);
  EXPECT_EQ(Utf8ToUtf16("abcdef", 3, nullptr, 0), 3);
}

TEST(PlatformUtf, TooSmallAnOutputGivesZeroAndStaysInside) {
  // One element more than the capacity passed below, so the last '#' shows a write beyond the end.
  // What the first three hold after the failure is left open.
  char16_t units[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(Utf8ToUtf16("abcd", 4, units, 3), 0);
  EXPECT_EQ(units[3], u'#');
  char bytes[4] = {'#', '#', '#', '#'};
  // The character needs four bytes and three are offered: the result is 0, not the length of a
  // partial character.
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600", 2, bytes, 3), 0);
  EXPECT_EQ(bytes[3], '#');
}

// Ill-formed input: every case below gives U+FFFD where the text breaks.
// (Only cases where the Win32 conversion and the native twin agree.)
const UtfCase illFormedUtf8[] = {
    {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
    {"byte FF", "\xFF", u"\uFFFD"},
    {"two-byte lead at the end", "a\xC3", u"a\uFFFD"},
    {"two-byte lead before ASCII", "\xC3z", u"\uFFFDz"},
    {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"F5 lead", "\xF5\x80", u"\uFFFD\uFFFD"},
};

// Checked in one direction only, as replacement loses the input: U+FFFD would go back as EF BF BD,
// not as the broken bytes. The number of replacements matters too: C0 AF gives two, while C3
// before "z" gives one and keeps the letter.
TEST(PlatformUtf, IllFormedUtf8BecomesReplacementCharacters) {
  for (const UtfCase& c : illFormedUtf8) {
    EXPECT_EQ(ToUtf16(c.utf8), c.utf16) << c.what;
  }
}

const UtfCase illFormedUtf16[] = {
    {"lone high surrogate at the end", "a\xEF\xBF\xBD", u"a\xD800"},
    {"lone low surrogate",
     "\xEF\xBF\xBD"
     "b",
     u"\xDC00"
     u"b"},
    {"high surrogate before a letter",
     "\xEF\xBF\xBD"
     "A",
     u"\xD83D"
     u"A"},
    {"pair in reverse order", "\xEF\xBF\xBD\xEF\xBF\xBD", u"\xDE00\xD83D"},
};

TEST(PlatformUtf, UnpairedSurrogatesBecomeReplacementCharacters) {
  for (const UtfCase& c : illFormedUtf16) {
    EXPECT_EQ(ToUtf8(c.utf16), c.utf8) << c.what;
  }
}

// ---- files ----------------------------------------------------------------

TEST(PlatformFile, SizeAndPositionOfAFile) {
  editor::EditorFile file = editor::EditorFile::FromBytes({1, 2, 3, 4, 5});
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(FileSize(file.Handle()), 5u);
  // Positions count from the start at zero, so the byte read at 3 is the fourth, with the value 4.
  EXPECT_EQ(SetFilePosition(file.Handle(), 3), 3u);
  uint8_t byte = 0;
  uint32_t got = 0;
  ASSERT_TRUE(ReadFile(file.Handle(), &byte, 1, &got));
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(byte, 4);
  EXPECT_EQ(SetFilePosition(file.Handle(), 50), 50u);    // past the end is fine
  ASSERT_TRUE(ReadFile(file.Handle(), &byte, 1, &got));  // end: no error
  // The read succeeds with a count of 0, so a caller must look at the count to notice the end. The
  // variable still held 1 from the read before, so the call has to write it.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(SetFilePosition(file.Handle(), -1), InvalidPosition);
}

TEST(PlatformFile, AClosedHandleHasNoSize) {
  editor::EditorFile file = editor::EditorFile::FromBytes({1});
  file.Close();
  // After Close each call reports failure in its own way: InvalidPosition here, false from the
  // read and the write below.
  EXPECT_EQ(FileSize(file.Handle()), InvalidPosition);
  uint8_t byte = 0;
  uint32_t got = 0;
  EXPECT_FALSE(ReadFile(file.Handle(), &byte, 1, &got));
  EXPECT_FALSE(WriteFile(file.Handle(), &byte, 1, &got));
}

// ---- resources --------------------------------------------------------------

void* TheModule() {
#ifdef _WIN32
  // The resources live in the DLL next to this program.
  static HMODULE dll = LoadLibraryA("MirelleFormat.dll");
  // Loaded on the first call and never freed, so the handle and the resource bytes stay valid for
  // all tests. If loading fails, this is null and the callers' ASSERT_NE stops the test.
  return dll;
#else
  return ModuleHandleAtLoad();
#endif
}

// Joins the bytes by shifts, so the host's byte order does not matter: 00 00 0C 48 gives 3144. The
// casts come before the shifts because a first byte of 80 or more would otherwise be shifted into
// the sign bit of an int.
uint32_t BigEndianAt(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 |
         uint32_t(p[3]);
}

TEST(PlatformResource, TheProfileIsFoundWhateverTheLetterCase) {
  void* module = TheModule();
  ASSERT_NE(module, nullptr);
  const char* names[] = {"SRGB_COLOR_SPACE_PROFILE.ICM",
                         "srgb_color_space_profile.icm",
                         "sRGB_Color_Space_Profile.icm"};
  const char* types[] = {"ICC", "icc", "Icc"};
  // All nine pairs are tried, so the case of the name and that of the type are ignored
  // independently.
  for (const char* name : names) {
    for (const char* type : types) {
      void* found = FindResource(module, name, type);
      ASSERT_NE(found, nullptr) << name << " " << type;
      const uint32_t size = SizeofResource(module, found);
      const auto* bytes =
          static_cast<const uint8_t*>(LockResource(module, found));
      ASSERT_NE(bytes, nullptr);
      // The ICC header is 128 bytes long. Stopping here on anything shorter keeps the reads at
      // bytes 0 and 36 inside the resource.
      ASSERT_GE(size, 128u);
      // An ICC profile: its own size first, "acsp" at byte 36.
      EXPECT_EQ(BigEndianAt(bytes), size);
      EXPECT_EQ(std::memcmp(bytes + 36, "acsp", 4), 0);
    }
  }
}

TEST(PlatformResource, UnknownNamesAndTypesAreNotFound) {
  void* module = TheModule();
  // Without this stop, a module that failed to load could produce the expected nulls for the wrong
  // reason.
  ASSERT_NE(module, nullptr);
  // The whole name has to match: without its extension it is not found, even under the right type.
  EXPECT_EQ(FindResource(module, "SRGB_COLOR_SPACE_PROFILE", "ICC"), nullptr);
  // The name exists, but only under the type ICC; both parts of the key must fit.
  EXPECT_EQ(FindResource(module, "SRGB_COLOR_SPACE_PROFILE.ICM", "ICM"),
            nullptr);
  EXPECT_EQ(FindResource(module, "NOSUCH.ICM", "ICC"), nullptr);
}

}  // namespace
}  // namespace mirelle::platform
