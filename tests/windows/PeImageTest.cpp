// Facts of the built MirelleFormat.dll read from its file: a 32-bit x86 DLL
// that exports PluginMain under its plain name and imports nothing but
// Windows system libraries (the C++ runtime and zlib are linked in).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadDll() {
  std::string path = MIRELLE_DLL_PATH;
  std::ifstream in(path, std::ios::binary);
  if (!in && !path.empty() && path[0] == '/') {
    // A Unix path: Wine shows the Unix root as drive Z:.
    in.open("Z:" + path, std::ios::binary);
  }
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A reader of the PE image with bounds checks; a malformed file fails the
// test instead of crashing it.
class PeImage {
 public:
  explicit PeImage(Bytes bytes) : bytes_(std::move(bytes)) { Parse(); }

  bool ok() const { return ok_; }
  uint16_t machine() const { return machine_; }
  uint16_t characteristics() const { return characteristics_; }
  uint16_t optionalMagic() const { return optionalMagic_; }
  const std::vector<std::string>& exports() const { return exports_; }
  const std::vector<std::string>& imports() const { return imports_; }

 private:
  struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
  };

  uint32_t U16(size_t at) const {
    return at + 2 <= bytes_.size() ? uint32_t(bytes_[at] | bytes_[at + 1] << 8)
                                   : Fail();
  }
  uint32_t U32(size_t at) const {
    return at + 4 <= bytes_.size()
               ? uint32_t(bytes_[at]) | uint32_t(bytes_[at + 1]) << 8 |
                     uint32_t(bytes_[at + 2]) << 16 |
                     uint32_t(bytes_[at + 3]) << 24
               : Fail();
  }
  uint32_t Fail() const {
    ok_ = false;
    return 0;
  }
  // File offset of a relative virtual address, or 0 when it is in no section.
  size_t Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
      const uint32_t size = std::max(s.virtualSize, s.rawSize);
      if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
        return size_t(s.rawOffset) + (rva - s.virtualAddress);
      }
    }
    Fail();
    return 0;
  }
  std::string Text(uint32_t rva) const {
    size_t at = Offset(rva);
    std::string text;
    while (ok_ && at < bytes_.size() && bytes_[at] != 0 && text.size() < 512) {
      text += char(bytes_[at++]);
    }
    if (at >= bytes_.size()) Fail();
    return text;
  }

  void Parse() {
    if (bytes_.size() < 64 || bytes_[0] != 'M' || bytes_[1] != 'Z') {
      ok_ = false;
      return;
    }
    const size_t pe = U32(0x3C);
    if (U32(pe) != 0x00004550) {  // "PE\0\0"
      ok_ = false;
      return;
    }
    const size_t coff = pe + 4;
    machine_ = uint16_t(U16(coff));
    const uint32_t sectionCount = U16(coff + 2);
    const uint32_t optionalSize = U16(coff + 16);
    characteristics_ = uint16_t(U16(coff + 18));
    const size_t optional = coff + 20;
    optionalMagic_ = uint16_t(U16(optional));
    if (optionalMagic_ != 0x10B) {  // PE32
      ok_ = false;
      return;
    }
    const size_t directories = optional + 96;
    const uint32_t exportRva = U32(directories + 0);
    const uint32_t importRva = U32(directories + 8);
    const size_t table = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount && ok_; ++i) {
      const size_t s = table + 40 * i;
      sections_.push_back({U32(s + 12), U32(s + 8), U32(s + 20), U32(s + 16)});
    }
    if (exportRva != 0) {
      const size_t dir = Offset(exportRva);
      const uint32_t names = U32(dir + 24);
      const size_t nameTable = Offset(U32(dir + 32));
      for (uint32_t i = 0; i < names && i < 1000 && ok_; ++i) {
        exports_.push_back(Text(U32(nameTable + 4 * i)));
      }
    }
    if (importRva != 0) {
      for (size_t d = Offset(importRva); ok_; d += 20) {
        const uint32_t nameRva = U32(d + 12);
        if (nameRva == 0) break;  // the all-zero descriptor ends the table
        imports_.push_back(Text(nameRva));
        if (imports_.size() > 100) Fail();
      }
    }
  }

  Bytes bytes_;
  mutable bool ok_ = true;
  uint16_t machine_ = 0;
  uint16_t characteristics_ = 0;
  uint16_t optionalMagic_ = 0;
  std::vector<Section> sections_;
  std::vector<std::string> exports_;
  std::vector<std::string> imports_;
};

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class PeImageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { image = new PeImage(ReadDll()); }
  static void TearDownTestSuite() {
    delete image;
    image = nullptr;
  }
  static PeImage* image;
};

PeImage* PeImageTest::image = nullptr;

TEST_F(PeImageTest, IsA32BitX86Dll) {
  ASSERT_TRUE(image->ok()) << MIRELLE_DLL_PATH;
  EXPECT_EQ(image->machine(), 0x14C);               // i386
  EXPECT_EQ(image->optionalMagic(), 0x10B);         // PE32
  EXPECT_NE(image->characteristics() & 0x2000, 0);  // a DLL
}

TEST_F(PeImageTest, ExportsPluginMainUnderItsPlainName) {
  ASSERT_TRUE(image->ok());
  std::string all;
  for (const std::string& name : image->exports()) all += name + " ";
  RecordProperty("exports", all);
  std::cout << "exports: " << all << "\n";
  const auto& names = image->exports();
  EXPECT_EQ(std::count(names.begin(), names.end(), "PluginMain"), 1) << all;
  // Besides the entry point only the dialog procedure may be exported: no
  // runtime or library symbol leaks out.
  const std::set<std::string> allowed = {"PluginMain", "GenericProc",
                                         "_GenericProc@16", "GenericProc@16"};
  for (const std::string& name : names) {
    EXPECT_TRUE(allowed.count(name)) << "unexpected export " << name;
  }
}

TEST_F(PeImageTest, ImportsOnlyWindowsSystemLibraries) {
  ASSERT_TRUE(image->ok());
  const std::set<std::string> system = {
      "kernel32.dll", "user32.dll",  "msvcrt.dll",  "advapi32.dll",
      "gdi32.dll",    "ntdll.dll",   "shell32.dll", "ole32.dll",
      "comctl32.dll", "comdlg32.dll"};
  std::string all;
  for (const std::string& name : image->imports()) all += name + " ";
  RecordProperty("imports", all);
  std::cout << "imports: " << all << "\n";
  EXPECT_FALSE(image->imports().empty());
  for (const std::string& name : image->imports()) {
    // Not libstdc++, libgcc, libwinpthread or a zlib DLL: those are linked in.
    EXPECT_TRUE(system.count(Lower(name))) << "imports " << name;
  }
}

}  // namespace
