// The built MirelleFormat.dll as the Windows tests see it: mapped as data
// for its resources, or loaded for its code, and a bounds-checked reader of
// little-endian resource bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::wintest {

// Mapped with LOAD_LIBRARY_AS_DATAFILE: resources only, no code runs.
HMODULE ModuleAsData();
// Loaded normally (its library entry point has run); stays loaded.
HMODULE LoadedModule();

// The bytes of one resource in one language; `found` tells whether it
// exists.
struct ResourceBytes {
  bool found = false;
  std::vector<uint8_t> bytes;
};
ResourceBytes ReadResource(HMODULE module, LPCSTR type, LPCSTR name,
                           WORD language);

// Every resource of the module as "type/name/language", types and names as
// numbers or their stored names.
std::vector<std::string> ListResources(HMODULE module);

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// Reads little-endian fields one after the other. Reading past the end
// yields zeros and clears `ok`, so a malformed resource fails the test
// rather than the program.
class ByteCursor {
 public:
  explicit ByteCursor(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  // A four-character code stored as a little-endian 32-bit number whose top
  // byte is the first letter; returned in reading order.
  std::string Code();
  // `count` raw bytes as text.
  std::string Text(size_t count);
  // A length byte and that many letters.
  std::string LengthPrefixedText();
  // UTF-16 up to and including a zero unit, returned as ASCII (tests only
  // use ASCII texts).
  std::string WideText();
  void AlignTo4();
  void Skip(size_t count);

  size_t Offset() const { return m_offset; }
  void Seek(size_t offset);
  size_t Size() const { return m_bytes.size(); }
  bool AtEnd() const { return m_offset == m_bytes.size(); }
  bool ok = true;

 private:
  bool Has(size_t count);
  const std::vector<uint8_t>& m_bytes;
  size_t m_offset = 0;
};

}  // namespace mirelle::wintest
