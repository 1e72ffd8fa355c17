// The built DLL's other resources: the complete set, the colour profile,
// the version block and the manifest.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

// ASSERT_NE in SetUp is a fatal failure, so gtest skips the test body when the DLL could not be
// opened. The tests below therefore use ModuleAsData() without checking it again.
class ResourceSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ModuleAsData(), nullptr) << MIRELLE_DLL_PATH;
  }
};

TEST_F(ResourceSetTest, ExactlyTheModulesResources) {
  std::vector<std::string> listed = ListResources(ModuleAsData());
  // The expected list must be in the byte order of std::string, not in numeric order: "16/..." and
  // "24/..." come before "5/...", and digits before capital letters. A resource added to the DLL
  // needs its line at that place.
  std::sort(listed.begin(), listed.end());
  const std::vector<std::string> expected = {
      "16/1/1033",     // version block
      "24/2/1033",     // manifest
      "5/16000/1033",  // dialogs
      "5/16050/1033",
      "AETE/17035/1033",
      "ICC/SRGB_COLOR_SPACE_PROFILE.ICM/0",
      "PIPL/17035/1033",
  };
  EXPECT_EQ(listed, expected);
}

// Returns the digest as lower-case hex, or "" when a CryptoAPI step fails, so a failure shows up
// as a mismatch with the expected digest. The && chain stops at the first failing call and leaves
// the later handle at 0, which the clean-up tests for.
std::string Md5Hex(const std::vector<uint8_t>& bytes) {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
  std::string hex;
  if (::CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                             CRYPT_VERIFYCONTEXT) &&
      ::CryptCreateHash(provider, CALG_MD5, 0, 0, &hash) &&
      ::CryptHashData(hash, bytes.data(), DWORD(bytes.size()), 0)) {
    BYTE digest[16];
    DWORD size = sizeof digest;
    if (::CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      // Two hex digits and the terminating zero: the byte 0x1d gives "1d".
      char text[3];
      for (DWORD i = 0; i < size; ++i) {
        std::snprintf(text, sizeof text, "%02x", digest[i]);
        hex += text;
      }
    }
  }
  // The hash belongs to the provider, so it is destroyed before the provider is released.
  if (hash) ::CryptDestroyHash(hash);
  if (provider) ::CryptReleaseContext(provider, 0);
  return hex;
}

// Reads four bytes, highest first: 00 00 0C 48 gives 0x0C48 = 3144. The bytes are widened before
// the shift, because a byte of 0x80 or more shifted by 24 as an int would reach the sign bit. The
// caller makes sure that at + 3 is inside the vector.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
         uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST_F(ResourceSetTest, ColourProfileIsThePublishedSrgbProfile) {
  const ResourceBytes icc = ReadResource(
      ModuleAsData(), "ICC", "SRGB_COLOR_SPACE_PROFILE.ICM", kNeutral);
  ASSERT_TRUE(icc.found);
  const std::vector<uint8_t>& b = icc.bytes;
  // Fatal on purpose: the checks below read fixed offsets up to byte 131 and need the full size.
  ASSERT_EQ(b.size(), 3144u);
  EXPECT_EQ(Md5Hex(b), "1d3fda2edb4a89ab60a23c5f7c7d81dd");
  EXPECT_EQ(Be32(b, 0), 3144u);
  EXPECT_EQ(b[8], 2) << "profile version 2.1";
  // The minor version is in the high half of this byte, so 0x10 stands for .1.
  EXPECT_EQ(b[9], 0x10);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "mntr");
  EXPECT_EQ(std::string(b.begin() + 16, b.begin() + 20), "RGB ");
  EXPECT_EQ(std::string(b.begin() + 20, b.begin() + 24), "XYZ ");
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "acsp");
  EXPECT_EQ(Be32(b, 128), 17u) << "tag count";
}

TEST_F(ResourceSetTest, ProfileFoundByMixedCaseNameInTheLoadedModule) {
  // The open sequence's own lookup: the loaded module, FindResourceA, the
  // name in mixed case.
  HMODULE module = LoadedModule();
  ASSERT_NE(module, nullptr);
  // Resource names are matched without regard to case, so this finds the entry that the resource
  // list shows in capitals.
  HRSRC found = ::FindResourceA(module, "sRGB_Color_Space_Profile.icm", "ICC");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(::SizeofResource(module, found), 3144u);
}

// One node of the version block: a length, a value length, a type, a UTF-16
// key, the value and the children, each part aligned on 4 bytes.
struct VersionNode {
  std::string key;
  uint16_t type = 0;
  std::vector<uint8_t> value;  // raw value bytes
  std::vector<VersionNode> children;
};

// Reads one node and, by recursion, its children, and leaves the cursor at the node's end. Returns
// false when a length does not fit the data. The minimum length of 6 covers the three 16-bit
// fields and makes each child move the cursor forward, so the loop over the children ends.
bool ReadVersionNode(ByteCursor& in, VersionNode& node) {
  const size_t start = in.Offset();
  const uint16_t length = in.U16();
  const uint16_t valueLength = in.U16();
  node.type = in.U16();
  node.key = in.WideText();
  in.AlignTo4();
  // Text values count UTF-16 units, binary values bytes.
  const size_t valueBytes = node.type == 1 ? valueLength * 2u : valueLength;
  const size_t end = start + length;
  // The offset is compared with end before the subtraction, which is unsigned and would wrap if
  // the key had already run past the node.
  if (!in.ok || length < 6 || end > in.Size() || in.Offset() > end ||
      valueBytes > end - in.Offset()) {
    return false;
  }
  const std::string value = in.Text(valueBytes);
  node.value.assign(value.begin(), value.end());
  in.AlignTo4();
  while (in.ok && in.Offset() < end) {
    VersionNode child;
    if (!ReadVersionNode(in, child)) return false;
    node.children.push_back(child);
    in.AlignTo4();
  }
  // Aligning after the last child can step over the padding beyond this node's length, so the
  // cursor is set back to the exact end.
  in.Seek(end);
  return in.ok;
}

// Joins little-endian byte pairs up to the first zero unit: 31 00 34 00 00 00 gives "14". Just the
// low byte of a unit is kept, which is enough for comparing ASCII values and for telling empty
// from non-empty.
std::string WideValue(const VersionNode& node) {
  std::string text;
  for (size_t i = 0; i + 1 < node.value.size(); i += 2) {
    const uint16_t unit = uint16_t(node.value[i] | node.value[i + 1] << 8);
    if (unit == 0) break;
    text.push_back(char(unit));
  }
  return text;
}

// Looks at direct children only and returns the first with exactly this key, or null. The pointer
// refers into `node` and is valid as long as that node lives unchanged.
const VersionNode* Child(const VersionNode& node, const std::string& key) {
  for (const VersionNode& child : node.children) {
    if (child.key == key) return &child;
  }
  return nullptr;
}

TEST_F(ResourceSetTest, VersionBlock) {
  const ResourceBytes version =
      ReadResource(ModuleAsData(), RT_VERSION, MAKEINTRESOURCEA(1), kEnglishUs);
  ASSERT_TRUE(version.found);
  ByteCursor in(version.bytes);
  VersionNode root;
  ASSERT_TRUE(ReadVersionNode(in, root));
  EXPECT_EQ(root.key, "VS_VERSION_INFO");

  // The size must match before the copy below, which reads a whole VS_FIXEDFILEINFO from the
  // value.
  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, root.value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  // The high word is the major number and the low word the minor one, so 14 << 16 is 14.0.
  EXPECT_EQ(fixed.dwFileVersionMS, 14u << 16);
  EXPECT_EQ(fixed.dwFileVersionLS, 0u);
  EXPECT_EQ(fixed.dwProductVersionMS, 14u << 16);
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, DWORD(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, DWORD(VFT_DLL));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);

  const VersionNode* strings = Child(root, "StringFileInfo");
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->children.size(), 1u);
  const VersionNode& table = strings->children[0];
  // The key is the language 0409 (US English) followed by the code page 04b0 (1200, Unicode), both
  // in hex.
  EXPECT_EQ(table.key, "040904b0");
  std::map<std::string, std::string> values;
  for (const VersionNode& entry : table.children) {
    values[entry.key] = WideValue(entry);
  }
  // Counted before the lookups below, since operator[] on a map adds a missing key. The 12 are the
  // two versions, four empty and six named strings.
  EXPECT_EQ(values.size(), 12u);
  EXPECT_EQ(values["FileVersion"], "14.0");
  EXPECT_EQ(values["ProductVersion"], "14.0");
  for (const char* empty :
       {"Comments", "LegalTrademarks", "PrivateBuild", "SpecialBuild"}) {
    // A missing key would also read as "", so its presence is checked first.
    ASSERT_EQ(values.count(empty), 1u) << empty;
    EXPECT_EQ(values[empty], "") << empty;
  }
  for (const char* named :
       {"CompanyName", "FileDescription", "InternalName", "LegalCopyright",
        "OriginalFilename", "ProductName"}) {
    EXPECT_NE(values[named], "") << named;
  }
  EXPECT_EQ(values["OriginalFilename"], "MirelleFormat.dll");

  const VersionNode* vars = Child(root, "VarFileInfo");
  ASSERT_NE(vars, nullptr);
  const VersionNode* translation = Child(*vars, "Translation");
  ASSERT_NE(translation, nullptr);
  // The same pair as in the table's key, as two little-endian words: 0x0409, then 0x04B0.
  EXPECT_EQ(translation->value, (std::vector<uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

TEST_F(ResourceSetTest, ManifestOnlyRunsAsInvoker) {
  const ResourceBytes manifest =
      ReadResource(ModuleAsData(), RT_MANIFEST,
                   ISOLATIONAWARE_MANIFEST_RESOURCE_ID, kEnglishUs);
  ASSERT_TRUE(manifest.found);
  EXPECT_EQ(manifest.bytes.size(), 381u);
  std::string text(manifest.bytes.begin(), manifest.bytes.end());
  // Makes the search below independent of which quotes the manifest uses.
  std::replace(text.begin(), text.end(), '"', '\'');
  EXPECT_NE(text.find("<requestedExecutionLevel level='asInvoker' "
                      "uiAccess='false'"),
            std::string::npos)
      << text;
  // One request, nothing else: no dependencies, no other settings.
  EXPECT_EQ(text.find("requestedExecutionLevel"),
            text.rfind("requestedExecutionLevel"));
  for (const char* absent :
       {"<dependency", "<application", "<compatibility", "<file"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

}  // namespace
}  // namespace mirelle::wintest
