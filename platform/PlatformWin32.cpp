// Win32 implementation of the platform layer.
#include <windows.h>
// <windows.h> maps FindResource to FindResourceA; the name declared in
// Platform.h is meant here.
#undef FindResource

#include "platform/Platform.h"

namespace mirelle::platform {

uint32_t SetFilePosition(void* file, int32_t offset) {
  // With a null high part the offset is a signed 32-bit distance. The failure value of
  // SetFilePointer is 0xFFFFFFFF, which is InvalidPosition, so it needs no translation.
  return uint32_t(::SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN));
}

bool ReadFile(void* file, void* buffer, uint32_t count, uint32_t* transferred) {
  DWORD got = 0;
  // The leading :: is needed, since lookup would otherwise stop at this namespace's function of
  // the same name. At end of file the call succeeds with a count of 0.
  const BOOL ok = ::ReadFile(file, buffer, DWORD(count), &got, nullptr);
  *transferred = uint32_t(got);
  return ok != FALSE;
}

bool WriteFile(void* file, const void* buffer, uint32_t count,
               uint32_t* transferred) {
  DWORD put = 0;
  // The count is stored even when the call fails; it starts at 0, so the caller never reads an
  // unset value.
  const BOOL ok = ::WriteFile(file, buffer, DWORD(count), &put, nullptr);
  *transferred = uint32_t(put);
  return ok != FALSE;
}

// A failed GetFileSize also gives 0xFFFFFFFF, and the null argument drops the high half of the
// size.
uint32_t FileSize(void* file) { return uint32_t(::GetFileSize(file, nullptr)); }

void* FindResource(void* module, const char* name, const char* type) {
  // The HRSRC serves as the token that SizeofResource and LockResource expect, together with the
  // same module.
  return ::FindResourceA(static_cast<HMODULE>(module), name, type);
}

uint32_t SizeofResource(void* module, void* resource) {
  return uint32_t(
      ::SizeofResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource)));
}

const void* LockResource(void* module, void* resource) {
  // LoadResource turns the token into the handle that LockResource needs. Neither has to be
  // undone: the bytes stay valid while the module is loaded.
  HGLOBAL loaded =
      ::LoadResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
  return loaded ? ::LockResource(loaded) : nullptr;
}

int Utf16ToUtf8(const char16_t* text, int units, char* out, int outBytes) {
  // A size of 0 asks for the length needed, so a null `out` forces it whatever `outBytes` says.
  // CP_UTF8 requires the last two arguments to be null.
  return ::WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWCH>(text),
                               units, out, out ? outBytes : 0, nullptr,
                               nullptr);
}

int Utf8ToUtf16(const char* text, int bytes, char16_t* out, int outUnits) {
  return ::MultiByteToWideChar(CP_UTF8, 0, text, bytes,
                               reinterpret_cast<LPWSTR>(out),
                               out ? outUnits : 0);
}

namespace {
void* loadedModule = nullptr;
}  // namespace

void* ModuleHandleAtLoad() {
  // In a program that links the module statically, the program itself holds
  // the resources.
  return loadedModule ? loadedModule : ::GetModuleHandleA(nullptr);
}

void RememberModuleHandle(void* module) { loadedModule = module; }

}  // namespace mirelle::platform
