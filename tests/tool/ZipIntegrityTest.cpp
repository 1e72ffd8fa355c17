// Archives whose local headers say something else than the central
// directory are refused (two readers of one archive must never see two
// files), and archives of more entries than the classic end record counts
// are written with zip64 records and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tests/support/ZipArchiveBuilder.h"
#include "tools/mirelle/openraster/ZipReader.h"
#include "tools/mirelle/openraster/ZipWriter.h"

using namespace mirelle::tool;
using mirelle::testing::ReadBytes;
using mirelle::testing::TestFolder;
using mirelle::testing::TextBytes;
using mirelle::testing::WriteBytes;
using Bytes = std::vector<uint8_t>;

namespace {

// An archive as the tool writes one: a stored "mimetype", a deflated
// "stack.xml".
Bytes SmallArchive() {
  ZipWriter writer;
  Bytes archive;
  std::string error;
  EXPECT_TRUE(
      writer.Add("mimetype", TextBytes("image/openraster"), true, error));
  EXPECT_TRUE(writer.Add("stack.xml", Bytes(300, 'x'), false, error));
  EXPECT_TRUE(writer.Finish(archive, error)) << error;
  return archive;
}

// Where the local header of `name` begins.
size_t LocalHeaderOf(const Bytes& archive, const std::string& name) {
  for (size_t at = 0; at + 30 + name.size() <= archive.size(); ++at) {
    if (archive[at] == 'P' && archive[at + 1] == 'K' && archive[at + 2] == 3 &&
        archive[at + 3] == 4 &&
        std::string(archive.begin() + long(at) + 30,
                    archive.begin() + long(at + 30 + name.size())) == name) {
      return at;
    }
  }
  ADD_FAILURE() << "no local header of " << name;
  return 0;
}

uint32_t Little32(const Bytes& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
         uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
}

TEST(ZipIntegrity, LocalHeadersThatDisagreeWithTheCentralDirectoryAreRefused) {
  const Bytes honest = SmallArchive();
  const struct {
    const char* what;
    const char* entry;
    size_t offset;  // in the local header
    uint8_t value;  // XORed in
    const char* message;
  } cases[] = {
      {"another name", "mimetype", 30 + 7, 'e' ^ 'f',
       "the local header of the entry \"mimetype\" disagrees with the "
       "central directory in its name"},
      {"encrypted only locally", "stack.xml", 6, 1,
       "the local header of the entry \"stack.xml\" disagrees with the "
       "central directory in its encryption flag"},
      {"a data descriptor only locally", "mimetype", 6, 8,
       "disagrees with the central directory in its flags"},
      {"UTF-8 names only locally", "stack.xml", 7, 8,
       "disagrees with the central directory in its flags"},
      {"another method", "stack.xml", 8, 8,
       "the local header of the entry \"stack.xml\" disagrees with the "
       "central directory in its compression method"},
      {"another CRC", "mimetype", 14, 1,
       "\"mimetype\" disagrees with the central directory in its CRC"},
      {"another compressed size", "stack.xml", 18, 1,
       "\"stack.xml\" disagrees with the central directory in its sizes"},
      {"another size", "mimetype", 22, 1,
       "\"mimetype\" disagrees with the central directory in its sizes"},
      {"no signature", "stack.xml", 0, 0xFF,
       "the local header of the entry \"stack.xml\" is missing or disagrees "
       "with the central directory"},
  };
  const TestFolder folder("mirelle-zip-integrity");
  const std::string path = folder.Path("archive.zip");
  {
    WriteBytes(path, honest);
    ZipReader zip;
    std::string error;
    ASSERT_TRUE(zip.Open(path, error)) << error;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes archive = honest;
    archive[LocalHeaderOf(honest, c.entry) + c.offset] ^= c.value;
    WriteBytes(path, archive);
    ZipReader zip;
    std::string error;
    EXPECT_FALSE(zip.Open(path, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

void PutLittle(Bytes& bytes, size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i)
    bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(ZipIntegrity, LocalZip64SizesAreComparedToo) {
  // The test builder gives every local header a zip64 extra field; with
  // its 32-bit sizes 0xFFFFFFFF the sizes are the extra field's.
  const TestFolder folder("mirelle-zip-integrity");
  const std::string path = folder.Path("zip64.zip");
  ASSERT_TRUE(mirelle::testing::WriteZipArchive(
      path, {{"a", TextBytes("hello"), true}, {"b", Bytes(100, 'b')}}));
  const Bytes written = ReadBytes(path);
  const size_t header = LocalHeaderOf(written, "a");
  const size_t extra = header + 30 + 1;
  ASSERT_EQ(written[extra], 1);  // the zip64 tag
  ASSERT_GE(written[extra + 2], 16);
  for (const int64_t lie : {0, 1}) {
    SCOPED_TRACE(lie);
    Bytes archive = written;
    PutLittle(archive, header + 18, 0xFFFFFFFFu, 4);
    PutLittle(archive, header + 22, 0xFFFFFFFFu, 4);
    PutLittle(archive, extra + 4, uint64_t(5 + lie), 8);  // uncompressed
    PutLittle(archive, extra + 12, 5, 8);                 // compressed
    WriteBytes(path, archive);
    ZipReader zip;
    std::string error;
    EXPECT_EQ(zip.Open(path, error), lie == 0) << error;
    if (lie != 0) {
      EXPECT_NE(error.find("\"a\" disagrees with the central directory in "
                           "its sizes"),
                std::string::npos)
          << error;
    }
  }
}

TEST(ZipIntegrity, MoreEntriesThanTheEndRecordCountsGetZip64Records) {
  constexpr int Count = 70000;
  ZipWriter writer;
  std::string error;
  for (int i = 0; i < Count; ++i) {
    ASSERT_TRUE(writer.Add("e" + std::to_string(i),
                           {uint8_t(i), uint8_t(i >> 8)}, i % 2 == 0, error))
        << error;
  }
  Bytes archive;
  ASSERT_TRUE(writer.Finish(archive, error)) << error;
  // The classic end record says "see zip64"; its locator precedes it and
  // names the zip64 end record, which holds the true count.
  const size_t end = archive.size() - 22;
  ASSERT_EQ(Little32(archive, end), 0x06054b50u);
  EXPECT_EQ(archive[end + 10] | archive[end + 11] << 8, 0xFFFF);
  ASSERT_EQ(Little32(archive, end - 20), 0x07064b50u);
  const size_t record = Little32(archive, end - 20 + 8);
  ASSERT_EQ(Little32(archive, record), 0x06064b50u);
  EXPECT_EQ(Little32(archive, record + 32), uint32_t(Count));

  const TestFolder folder("mirelle-zip-integrity");
  const std::string path = folder.Path("many.zip");
  WriteBytes(path, archive);
  ZipReader zip;
  ASSERT_TRUE(zip.Open(path, error, Count)) << error;
  ASSERT_EQ(zip.Entries().size(), size_t(Count));
  Bytes bytes;
  const ZipEntry* last = zip.Find("e" + std::to_string(Count - 1));
  ASSERT_NE(last, nullptr);
  ASSERT_TRUE(zip.Read(*last, 2, bytes, error)) << error;
  EXPECT_EQ(bytes, (Bytes{uint8_t(Count - 1), uint8_t((Count - 1) >> 8)}));
  // The archive's limit of entries still holds for such an archive.
  ZipReader bounded;
  EXPECT_FALSE(bounded.Open(path, error));
  EXPECT_NE(error.find("declares 70000 entries; at most 4096"),
            std::string::npos)
      << error;
}

}  // namespace
