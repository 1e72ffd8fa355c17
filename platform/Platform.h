// The few operating-system calls the module needs. Win32 implementation on
// Windows, POSIX implementation natively (a file handle is then a file
// descriptor stored in the pointer). Nothing else knows the platform.
#pragma once

#include <cstdint>

namespace mirelle::platform {

constexpr uint32_t InvalidPosition = 0xFFFFFFFFu;

// Moves to `offset` bytes from the start; the position the system reports,
// or InvalidPosition.
uint32_t SetFilePosition(void* file, int32_t offset);
// One system read / write; false when the call itself fails.
bool ReadFile(void* file, void* buffer, uint32_t count, uint32_t* transferred);
bool WriteFile(void* file, const void* buffer, uint32_t count,
               uint32_t* transferred);
// Low 32 bits of the file's size, or InvalidPosition on failure.
uint32_t FileSize(void* file);

// Resource lookup in the module: found = non-null token.
void* FindResource(void* module, const char* name, const char* type);
uint32_t SizeofResource(void* module, void* resource);
const void* LockResource(void* module, void* resource);

// UTF conversions without flags; counts in units, no terminator counted.
// With a null output they return the units needed.
int Utf16ToUtf8(const char16_t* text, int units, char* out, int outBytes);
int Utf8ToUtf16(const char* text, int bytes, char16_t* out, int outUnits);

// The handle the module's library entry point received (natively, a token).
void* ModuleHandleAtLoad();
// Called by the library entry point (Windows) with the module's handle.
void RememberModuleHandle(void* module);

}  // namespace mirelle::platform
