// The registration property list as the editor reads it from the built DLL.
#include <gtest/gtest.h>

#include <set>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

// One record of the list. The data holds the stored bytes including padding, so comparisons cover
// the padding as well.
struct Property {
  std::string vendor;
  std::string key;
  uint32_t identifier = 0;
  std::vector<uint8_t> data;
};

// Data as the editor reads it.
using Bytes = std::vector<uint8_t>;

// Lowest byte first: 17035 is 0x428B and becomes 8B 42 00 00.
Bytes Le32(uint32_t value) {
  return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
          uint8_t(value >> 24)};
}
// A four-character code as stored: its letters reversed.
Bytes Code(const char* letters) {
  // "MIRL" becomes the bytes L, R, I, M, as a little-endian 32-bit code is laid out. The argument
  // must have at least four characters.
  return {uint8_t(letters[3]), uint8_t(letters[2]), uint8_t(letters[1]),
          uint8_t(letters[0])};
}
// Keeps the reading order, unlike Code, and adds no terminator; expected values spell out their
// own length bytes and zeros.
Bytes Letters(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

class PropertyListTest : public ::testing::Test {
 protected:
  // Walks the whole list before each test. A header of 2 + 4 + 4 bytes is followed by records of
  // four 32-bit fields and their data. Findings about the walk are stored rather than asserted
  // here, so a test can report them separately.
  void SetUp() override {
    ASSERT_NE(ModuleAsData(), nullptr) << MIRELLE_DLL_PATH;
    resource = ReadResource(ModuleAsData(), "PIPL", MAKEINTRESOURCEA(17035),
                            kEnglishUs);
    ASSERT_TRUE(resource.found);
    ByteCursor in(resource.bytes);
    version = in.U16();
    reserved = in.U32();
    const uint32_t count = in.U32();
    for (uint32_t i = 0; i < count && in.ok; ++i) {
      Property p;
      p.vendor = in.Code();
      p.key = in.Code();
      p.identifier = in.U32();
      const uint32_t length = in.U32();
      // The next record is read directly behind the data, so padding has to be part of the length.
      // An odd length is remembered but does not stop the walk.
      lengthsAligned = lengthsAligned && length % 4 == 0;
      const std::string data = in.Text(length);
      p.data.assign(data.begin(), data.end());
      properties.push_back(p);
    }
    walkedCleanly = in.ok;
    endOffset = in.Offset();
  }

  // Returns the first match only, which matters for "nabo" because it occurs twice. The pointer
  // refers into properties; null means that the key is absent.
  const Property* Find(const std::string& key) const {
    for (const Property& p : properties) {
      if (p.key == key) return &p;
    }
    return nullptr;
  }

  ResourceBytes resource;
  uint16_t version = 0;
  uint32_t reserved = 0;
  std::vector<Property> properties;
  bool lengthsAligned = true;
  bool walkedCleanly = false;
  size_t endOffset = 0;
};

TEST_F(PropertyListTest, HeaderAndWalkEndExactlyAt526) {
  EXPECT_EQ(resource.bytes.size(), 526u);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(reserved, 0u);
  EXPECT_TRUE(walkedCleanly);
  EXPECT_EQ(properties.size(), 22u);
  // The total adds up as 10 bytes of header, 22 records with 16 bytes of fields each, and 164
  // bytes of data: 10 + 352 + 164 = 526.
  EXPECT_EQ(endOffset, 526u);
  EXPECT_TRUE(lengthsAligned);
  for (const Property& p : properties) {
    EXPECT_EQ(p.vendor, "VLDR") << p.key;
    EXPECT_EQ(p.identifier, 0u) << p.key;
  }
}

TEST_F(PropertyListTest, EveryPropertyInOrderWithItsBytes) {
  const Bytes anyCreator = Letters("    ");
  const Bytes typeMirl = Join({Code("MIRL"), anyCreator});
  // Twelve 16-bit values, low byte first, one per mode from 0 to 11: 1 for mode 0 and 24 for the
  // other eleven, 24 bytes in all.
  const Bytes channels = [] {
    Bytes out = {1, 0};
    for (int mode = 1; mode < 12; ++mode) out.insert(out.end(), {24, 0});
    return out;
  }();
  const std::pair<const char*, Bytes> expected[] = {
      {"nabo", Le32(1)},
      {"kind", Code("VLDF")},
      {"name", Join({{7}, Letters("Mirelle"), {0, 0, 0, 0}})},
      {"vers", {0x00, 0x00, 0x01, 0x00}},
      {"wx86", Join({Letters("PluginMain"), {0, 0}})},
      {"hstm",
       Join({Le32(0), Code("MIRL"), Code("null"), Le32(17035), {0, 0, 0, 0}})},
      {"mode", {0x5E, 0x40, 0x00, 0x00}},
      {"enbl", Join({Letters("true"), {0, 0, 0, 0}})},
      {"nabo", Le32(1)},
      {"ms32", Join({Le32(0x7FFFFFFF), Le32(0x7FFFFFFF)})},
      {"mxsz", {0xFF, 0x7F, 0xFF, 0x7F}},
      {"mxch", channels},
      {"fmTC", Join({Code("MIRL"), Code("VLDR")})},
      {"WrTy", typeMirl},
      {"WrEx", Letters("MIRL")},
      {"RdTy", typeMirl},
      {"RdEx", Letters("MIRL")},
      {"fftT", typeMirl},
      {"fftE", Letters("MIRL")},
      {"fmtf", {0x64, 0, 0, 0}},
      {"fmip", {0, 0, 0, 0}},
      {"fmsl", {0x80, 0, 0, 0}},
  };
  // Fatal, because the loop below uses one index for both lists. Comparing by position also pins
  // the order, which a lookup by key would miss.
  ASSERT_EQ(properties.size(), std::size(expected));
  for (size_t i = 0; i < properties.size(); ++i) {
    EXPECT_EQ(properties[i].key, expected[i].first) << "property " << i + 1;
    EXPECT_EQ(properties[i].data, expected[i].second) << expected[i].first;
  }
}

TEST_F(PropertyListTest, NaboFirstAndNinth) {
  ASSERT_EQ(properties.size(), 22u);
  std::vector<size_t> where;
  for (size_t i = 0; i < properties.size(); ++i) {
    // Positions count from 1, matching the test's name and the failure messages above.
    if (properties[i].key == "nabo") where.push_back(i + 1);
  }
  EXPECT_EQ(where, (std::vector<size_t>{1, 9}));
}

TEST_F(PropertyListTest, ModeMaskDecodesToTheConvertibleModes) {
  const Property* mode = Find("mode");
  ASSERT_NE(mode, nullptr);
  std::set<int> modes;
  for (int n = 0; n < int(mode->data.size()) * 8; ++n) {
    // Mode 0 is the highest bit of the first byte. 0x5E is 01011110 and gives modes 1, 3, 4, 5 and
    // 6; 0x40 in the second byte gives 8 + 1 = 9.
    if (mode->data[n / 8] >> (7 - n % 8) & 1) modes.insert(n);
  }
  EXPECT_EQ(modes, (std::set<int>{1, 3, 4, 5, 6, 9}));
}

TEST_F(PropertyListTest, TerminologyReferenceMatchesTheResources) {
  const Property* hstm = Find("hstm");
  ASSERT_NE(hstm, nullptr);
  // The fields must be read in stored order: a leading 32-bit value that is not compared here, the
  // class code, the code "null", then the terminology id.
  ByteCursor in(hstm->data);
  in.U32();
  const std::string classCode = in.Code();
  EXPECT_EQ(in.Code(), "null");
  const uint32_t terminology = in.U32();
  EXPECT_EQ(classCode, "MIRL");
  // The same number serves twice: it is the id under which SetUp finds the property list and the
  // one used for the AETE lookup below.
  EXPECT_EQ(terminology, 17035u);
  EXPECT_TRUE(ReadResource(ModuleAsData(), "AETE",
                           MAKEINTRESOURCEA(terminology), kEnglishUs)
                  .found);
  // The class is also the file type the format claims.
  for (const char* key : {"fmTC", "WrTy", "RdTy", "fftT"}) {
    const Property* p = Find(key);
    ASSERT_NE(p, nullptr) << key;
    // Compares just the leading code of each value. The four bytes behind it differ between the
    // keys: "VLDR" for fmTC, spaces for the others.
    EXPECT_EQ(ByteCursor(p->data).Code(), classCode) << key;
  }
}

}  // namespace
}  // namespace mirelle::wintest
