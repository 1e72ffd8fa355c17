/*
 * Opens the built DLL either as plain resource data or as running code, and turns its resources
 * into bytes that can be picked apart field by field. Each of the two module handles is obtained
 * on first use and kept for later callers. Listing the resources nests three Windows enumerations,
 * by type, name and language, which share one Listing passed through their parameter. The cursor's
 * reads all check the remaining length first, and a failed check leaves a lasting mark, so callers
 * can read many fields and test `ok` once.
 */
#include "tests/windows/BuiltModule.h"

#include <cstdio>

namespace mirelle::wintest {

HMODULE ModuleAsData() {
  static HMODULE module =
      ::LoadLibraryExA(MIRELLE_DLL_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  return module;
}

HMODULE LoadedModule() {
  static HMODULE module = ::LoadLibraryA(MIRELLE_DLL_PATH);
  return module;
}

ResourceBytes ReadResource(HMODULE module, LPCSTR type, LPCSTR name,
                           WORD language) {
  ResourceBytes out;
  HRSRC found = ::FindResourceExA(module, type, name, language);
  if (found == nullptr) return out;
  HGLOBAL loaded = ::LoadResource(module, found);
  const DWORD size = ::SizeofResource(module, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) return out;
  out.found = true;
  const auto* first = static_cast<const uint8_t*>(data);
  out.bytes.assign(first, first + size);
  return out;
}

namespace {

// Windows passes a numeric name as a small integer in the pointer, which must not be dereferenced;
// number 5 becomes "5".
std::string NameOf(LPCSTR name) {
  if (IS_INTRESOURCE(name)) {
    return std::to_string(reinterpret_cast<uintptr_t>(name));
  }
  return name;
}

struct Listing {
  std::vector<std::string>* out;
  std::string type;
  std::string name;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR, LPCSTR, WORD language,
                         LONG_PTR param) {
  auto* listing = reinterpret_cast<Listing*>(param);
  listing->out->push_back(listing->type + "/" + listing->name + "/" +
                          std::to_string(language));
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  auto* listing = reinterpret_cast<Listing*>(param);
  // Set before the nested enumeration, whose callback reads it.
  listing->name = NameOf(name);
  ::EnumResourceLanguagesA(module, type, name, OnLanguage, param);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR param) {
  auto* listing = reinterpret_cast<Listing*>(param);
  listing->type = NameOf(type);
  ::EnumResourceNamesA(module, type, OnName, param);
  return TRUE;
}

}  // namespace

std::vector<std::string> ListResources(HMODULE module) {
  std::vector<std::string> out;
  Listing listing{&out, {}, {}};
  ::EnumResourceTypesA(module, OnType, reinterpret_cast<LONG_PTR>(&listing));
  return out;
}

bool ByteCursor::Has(size_t count) {
  // The offset never exceeds the size, so this subtraction cannot wrap, whereas adding a huge
  // count to the offset could.
  if (count <= m_bytes.size() - m_offset) return true;
  ok = false;
  // Moving to the end makes later reads fail too, instead of picking up bytes from the middle of a
  // field.
  m_offset = m_bytes.size();
  return false;
}

uint8_t ByteCursor::U8() { return Has(1) ? m_bytes[m_offset++] : 0; }

uint16_t ByteCursor::U16() {
  if (!Has(2)) return 0;
  const uint16_t value =
      uint16_t(m_bytes[m_offset] | m_bytes[m_offset + 1] << 8);
  m_offset += 2;
  return value;
}

uint32_t ByteCursor::U32() {
  // The low half is read in its own statement because the operands of | have no fixed order.
  const uint32_t low = U16();
  return low | uint32_t(U16()) << 16;
}

std::string ByteCursor::Code() {
  const uint32_t value = U32();
  std::string code(4, ' ');
  // The bytes "DCBA" form a number with 'A' on top and come back as "ABCD".
  for (int i = 0; i < 4; ++i) code[i] = char(value >> (24 - 8 * i));
  return code;
}

std::string ByteCursor::Text(size_t count) {
  if (!Has(count)) return {};
  std::string text(m_bytes.begin() + m_offset,
                   m_bytes.begin() + m_offset + count);
  m_offset += count;
  return text;
}

std::string ByteCursor::LengthPrefixedText() { return Text(U8()); }

std::string ByteCursor::WideText() {
  std::string text;
  for (uint16_t unit = U16(); ok && unit != 0; unit = U16()) {
    text.push_back(unit < 0x80 ? char(unit) : '?');
  }
  return text;
}

// Offset 5 skips 3 bytes; offset 8 skips none.
void ByteCursor::AlignTo4() { Skip((4 - m_offset % 4) % 4); }

void ByteCursor::Skip(size_t count) {
  if (Has(count)) m_offset += count;
}

void ByteCursor::Seek(size_t offset) {
  // The end itself is a valid target. Seeking back after a failure allows reading again but leaves
  // `ok` false.
  if (offset > m_bytes.size()) {
    ok = false;
    offset = m_bytes.size();
  }
  m_offset = offset;
}

}  // namespace mirelle::wintest
