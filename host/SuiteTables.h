// The editor's suite access table and the four suites the module uses,
// entries in table order (numbered from 0). All are cdecl functions.
#pragma once

#include <cstdint>

#include "host/HostCallBlock.h"

namespace mirelle {

struct SuiteAccessTable {
  int32_t (*acquireSuite)(const char* name, int32_t version, const void** suite);
  int32_t (*releaseSuite)(const char* name, int32_t version);
};

struct BufferSuite {
  // The editor may change *size; a changed size counts as no buffer.
  void* (*allocateBuffer)(int32_t* size, int32_t minimumSize);
  void (*disposeBuffer)(void** block);
};

struct HandleSuite {
  EditorHandle (*newHandle)(int32_t size);
  void (*disposeHandle)(EditorHandle handle);
  int32_t (*getHandleSize)(EditorHandle handle);
  void (*setHandleLock)(EditorHandle handle, int32_t lock, void** address,
                        uint8_t* oldLock);
};

struct ColorSpaceSuite {
  void* reserved0[6];
  int32_t (*convert8)(int32_t sourceSpace, int32_t targetSpace, uint8_t* colors,
                      int16_t count);
  void* reserved7[6];
  int32_t (*convert16To8)(const uint16_t* samples, uint8_t* bytes, int16_t count);
  void* reserved14;
  int32_t (*convert32To8)(const float* samples, uint8_t* bytes, int16_t count);
};

struct ActionControlSuite {
  void* reserved0;
  int32_t (*stringToId)(const char* text, uint32_t* identifier);
};

// Colour-space numbers of convert8 (space 0 is the stored RGB).
enum ColorSpaceNumber : int32_t {
  ColorSpaceRgb = 0,
  ColorSpaceHsb = 1,
  ColorSpaceCmyk = 2,
  ColorSpaceLab = 3,
  ColorSpaceGray = 4,
  ColorSpaceHsl = 5,
};

extern const char* const BufferSuiteName;         // version 1
extern const char* const HandleSuiteName;         // version 2
extern const char* const ColorSpaceSuiteName;     // version 1
extern const char* const ActionControlSuiteName;  // version 3

}  // namespace mirelle
