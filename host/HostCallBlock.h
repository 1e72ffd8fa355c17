// The editor's parameter record and the editor records reached through it.
// The layout is a byte-level interface: on 32-bit builds every offset below
// is the editor's; on 64-bit native builds the same declarations hold with
// wider pointers (our own editor is then the only other party).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelle {

using EditorHandle = void*;  // HANDLE on Windows; a file descriptor natively

struct Rect32 {
  int32_t top;
  int32_t left;
  int32_t bottom;
  int32_t right;
};

struct Rect16 {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

struct ChannelDescriptor {
  uint8_t reserved0[12];
  EditorHandle port;
  Rect32 bounds;  // bottom is taken as the row count, right as the column count
};

struct LayerEntry {
  uint8_t reserved0[8];
  LayerEntry* nextEntry;
  uint8_t reserved1[8];
  ChannelDescriptor* transparencyChannel;
  uint8_t reserved2[17];
  uint8_t skipEntry;
  uint8_t reserved3[10];
  ChannelDescriptor* maskChannel;
  uint8_t reserved4[8];
};

struct DocumentInfo {
  uint8_t reserved0[816];
  ChannelDescriptor* documentTransparency;
  uint8_t reserved1[20];
  LayerEntry* layerEntries;
  uint8_t reserved2[16];
};

struct ChannelReadArea {
  Rect32 sourceRect;
  Rect32 targetRect;
};

struct ChannelReadBuffer {
  void* data;
  int32_t rowBits;
  int32_t colBits;
  int32_t bitOffset;
  int32_t depth;
};

struct PixelMap {
  void* data;
  Rect16 area;
  int32_t rowBytes;
  int32_t colBytes;
  int16_t planes;
};

// One entry of the downscaling coordinate table: 16.16 fixed point, from 1.
struct ResampleCoordinate {
  int32_t sourceRow;
  int32_t sourceColumn;
};

using PixelExchangeProc = int16_t (*)();
using ResamplePixelsProc = int16_t (*)(const PixelMap* source, PixelMap* target,
                                       Rect16* targetArea,
                                       const ResampleCoordinate* table,
                                       int32_t method);
using ReadPixelsProc = int16_t (*)(EditorHandle port,
                                   const ChannelReadArea* readArea,
                                   const Rect32* areaToFill,
                                   ChannelReadBuffer* buffer,
                                   Rect32* areaFilled);

struct ResampleService {
  void* reserved[4];
  ResamplePixelsProc resamplePixels;  // byte 16 of the table on 32-bit
};

struct ChannelPorts {
  void* reserved0;
  ReadPixelsProc readPixels;  // byte 4 of the table on 32-bit
};

struct SuiteAccessTable;

struct HostCallBlock {
  uint8_t reserved0[12];
  uint32_t memoryReserve;
  int32_t minDataBytes;
  int32_t maxDataBytes;
  uint8_t reserved1[8];
  EditorHandle fileHandle;
  uint8_t reserved2[8];
  int16_t imageMode;
  int16_t imageHeight16;
  int16_t imageWidth16;
  int16_t depth;
  int16_t planes;
  uint8_t reserved3[778];
  void* pixelData;
  int16_t rectTop;
  int16_t rectLeft;
  int16_t rectBottom;
  int16_t rectRight;
  int16_t loPlane;
  int16_t hiPlane;
  int16_t colBytes;
  uint8_t reserved4[2];
  int32_t rowBytes;
  int32_t planeBytes;
  int16_t planeMap[16];
  uint8_t reserved5[108];
  PixelExchangeProc pixelExchange;
  uint8_t reserved6[4];
  ResampleService* resampleService;
  uint8_t reserved7[12];
  uint8_t* errorString;
  uint8_t reserved8[4];
  SuiteAccessTable* suiteAccess;
  uint8_t reserved9[8];
  EditorHandle iccProfileHandle;
  int32_t iccProfileSize;
  int32_t iccProfileWanted;
  uint8_t reserved10[24];
  int32_t transparencyPlane;
  uint8_t reserved11[4];
  ChannelPorts* channelPorts;
  DocumentInfo* documentInfo;
  uint8_t keepImageSize;
  uint8_t reserved12[15];
  int32_t imageHeight;
  int32_t imageWidth;
  int32_t rect32Top;
  int32_t rect32Left;
  int32_t rect32Bottom;
  int32_t rect32Right;
  uint8_t reserved13[52];
  int32_t layerIndex;
  const char16_t* layerName;
  uint8_t reserved14[28];
  uint8_t skipLayer;
  uint8_t reserved15;
  uint8_t layerVisible;
  uint8_t reserved16;
  uint32_t layerBlendKey;
  uint8_t layerOpacity;
  uint8_t reserved17[47];
};

// The entry of layerIndex n: follow nextEntry n times from layerEntries; a
// negative n gives the first entry; null when the list ends first.
LayerEntry* FindLayerEntry(const DocumentInfo* info, int32_t layerIndex);

}  // namespace mirelle
