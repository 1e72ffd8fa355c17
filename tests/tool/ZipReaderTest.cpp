// Archives opened for reading: hostile names, duplicates, declared sizes
// that are bombs or lies, and damaged data, each refused with its reason
// before anything is inflated.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/Deflate.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ZipArchiveBuilder.h"
#include "tools/mirelle/openraster/OraLimits.h"
#include "tools/mirelle/openraster/ZipReader.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::TestFolder;
using mirelle::testing::TextBytes;
using mirelle::testing::WriteZipArchive;
using mirelle::testing::ZipArchiveEntry;

namespace {

// `bytes` as a raw deflate stream (no zlib header), as zip entries hold it.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& bytes) {
  // zlib reads negative window bits as "raw": the stream gets neither the zlib header nor the
  // trailing Adler-32, and the magnitude 15 still gives the 32 KiB window.
  mirelle::testing::DeflateSettings raw;
  raw.windowBits = -15;
  return mirelle::testing::Deflate(bytes, raw);
}

TEST(ZipReader, EntryNamesAreChecked) {
  const struct {
    const char* name;
    const char* problem;  // "" when the name is fine
  } cases[] = {
      {"data/layer0.png", ""},
      {"data/", ""},
      {"Thumbnails/thumbnail.png", ""},
      {"..", "would leave the archive's folder"},
      {"../evil.png", "would leave the archive's folder"},
      {"data/../../evil.png", "would leave the archive's folder"},
      {"/etc/passwd", "is absolute"},
      {"C:/Windows/evil.dll", "is absolute"},
      {"data\\..\\evil.png", "holds a backslash"},
      {"data//layer.png", "has an empty or \".\" part"},
      {"./stack.xml", "has an empty or \".\" part"},
      {"", "an entry has an empty name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string problem = CheckEntryName(c.name);
    // An empty expected text would be found in every message, so a fine name needs the exact
    // comparison and only the refused ones are searched for their reason.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
  // The length 3 is given because a string built from the bare literal would end at the zero byte
  // and check just "a"; the table's C strings could not carry this name either.
  EXPECT_NE(CheckEntryName(std::string("a\0b", 3)).find("NUL"),
            std::string::npos);
}

TEST(ZipReader, HostileArchivesAreRefusedWhenOpened) {
  const std::vector<uint8_t> small = TextBytes("x");
  // 250 MiB, or 262144000 bytes: just under the 268435456 accepted for one entry, so the size
  // limit for a single entry stays out of play.
  const int64_t quarterGiB = int64_t(250) << 20;
  std::vector<ZipArchiveEntry> manyEntries;
  // The <= makes one entry more than the limit, 4097 for a limit of 4096.
  for (int64_t i = 0; i <= ora::MaxEntries; ++i) {
    manyEntries.push_back({"e" + std::to_string(i), {}, true});
  }
  // Five entries declare 1310720000 bytes in total. Each holds its declared size divided by the
  // ratio limit, rounded down, plus one byte, which keeps it within the ratio; the sum is then the
  // only thing left to refuse.
  std::vector<ZipArchiveEntry> togetherTooMuch;
  for (int i = 0; i < 5; ++i) {
    // Each plausible for deflate on its own.
    togetherTooMuch.push_back(
        {"big" + std::to_string(i),
         std::vector<uint8_t>(size_t(quarterGiB / ora::MaxDeflateRatio) + 1),
         false, quarterGiB});
  }
  // Each case should break a single rule, or another message could come first. The ratio case, for
  // example, declares 104857600 bytes, well below the limit for one entry, but has 1000 bytes of
  // data, while deflate gives at most about 1032 to 1.
  const struct {
    const char* what;
    std::vector<ZipArchiveEntry> entries;
    const char* message;
  } cases[] = {
      {"traversal", {{"../../evil.png", small}}, "would leave"},
      {"absolute", {{"/tmp/evil.png", small}}, "is absolute"},
      {"duplicate",
       {{"data/a.png", small}, {"data/a.png", small}},
       "\"data/a.png\" appears twice"},
      {"one huge entry",
       {{"bomb", std::vector<uint8_t>(10), false, int64_t(1) << 31}},
       "declares 2147483648 bytes; at most 268435456"},
      {"beyond deflate's ratio",
       {{"bomb", std::vector<uint8_t>(1000), false, int64_t(100) << 20}},
       "more than deflate can give (a zip bomb)"},
      {"too much together", togetherTooMuch, "together (a zip bomb)"},
      {"too many entries", manyEntries, "at most 4096 are accepted"},
  };
  const TestFolder folder("mirelle-zip");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.Path("hostile.zip");
    ASSERT_TRUE(WriteZipArchive(path, c.entries));
    {  // closed before the file is removed (Windows keeps open files)
      ZipReader zip;
      std::string error;
      EXPECT_FALSE(zip.Open(path, error));
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    fs::remove(path);
  }
}

TEST(ZipReader, EntriesReadBackAndDamagedDataIsRefused) {
  const TestFolder folder("mirelle-zip");
  const std::string path = folder.Path("damaged.zip");
  const std::vector<uint8_t> hello = TextBytes("hello");
  // Half of a valid stream: it starts well but stops before its final block ends, while the entry
  // still declares all 5000 bytes.
  std::vector<uint8_t> cut = RawDeflate(std::vector<uint8_t>(5000, 'a'));
  cut.resize(cut.size() / 2);
  ASSERT_TRUE(WriteZipArchive(
      path, {{"stored", hello, true},
             {"deflated", std::vector<uint8_t>(5000, 'a')},
             // Declared CRC 0: the data does not match it.
             {"bad crc", RawDeflate(hello), false, 5},
             {"cut short", cut, false, 5000},
             {"not deflate", {0xFF, 0xFF, 0xFF, 0xFF}, false, 100}}));
  auto zip = std::make_unique<ZipReader>();
  std::string error;
  // Opening succeeds although three entries are bad: their names and declared sizes are
  // acceptable, and the damage shows only when the data is read.
  ASSERT_TRUE(zip->Open(path, error)) << error;
  ASSERT_EQ(zip->Entries().size(), 5u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(zip->Read(*zip->Find("stored"), 100, bytes, error)) << error;
  EXPECT_EQ(bytes, hello);
  ASSERT_TRUE(zip->Read(*zip->Find("deflated"), 5000, bytes, error)) << error;
  EXPECT_EQ(bytes, std::vector<uint8_t>(5000, 'a'));
  // The second argument is the most bytes the caller accepts, inclusive: 5000 was enough for this
  // entry just above, 4999 is not.
  EXPECT_FALSE(zip->Read(*zip->Find("deflated"), 4999, bytes, error));
  EXPECT_NE(error.find("at most 4999"), std::string::npos) << error;
  EXPECT_FALSE(zip->Read(*zip->Find("bad crc"), 100, bytes, error));
  EXPECT_NE(error.find("fails its CRC check"), std::string::npos) << error;
  // The limit of 10000 exceeds both declared sizes, 5000 and 100, so the refusal must come from
  // the data itself.
  for (const char* name : {"cut short", "not deflate"}) {
    EXPECT_FALSE(zip->Read(*zip->Find(name), 10000, bytes, error)) << name;
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
  }
  EXPECT_EQ(zip->Find("missing"), nullptr);
  zip.reset();  // closed before the file is removed
  fs::remove(path);
}

TEST(ZipReader, WhatIsNoArchiveIsSaidSo) {
  const TestFolder folder("mirelle-zip");
  const std::string path = folder.Path("not.zip");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened for reading. The text begins with a local header's signature, so
  // those first bytes alone must not pass for an archive.
  std::ofstream(path, std::ios::binary) << "PK\x03\x04 but nothing more";
  std::string error;
  {
    ZipReader zip;
    EXPECT_FALSE(zip.Open(path, error));
    EXPECT_NE(error.find("not a zip archive"), std::string::npos) << error;
  }
  fs::remove(path);
  // The path no longer exists here; opening it must answer false as well.
  ZipReader missing;
  EXPECT_FALSE(missing.Open(path, error));
}

}  // namespace
