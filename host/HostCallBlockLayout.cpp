// Proves the byte layout of the editor records on 32-bit builds.
#include "host/HostCallBlock.h"

namespace mirelle {

#if UINTPTR_MAX == 0xFFFFFFFFu
// offsetof is evaluated at compile time, so a moved field stops the build with a message naming
// it, such as HostCallBlock.depth. The offsets hold for 4-byte pointers, hence the 32-bit
// condition around the checks.
#define MIRELLE_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "." #field)

MIRELLE_AT(HostCallBlock, memoryReserve, 12);
MIRELLE_AT(HostCallBlock, minDataBytes, 16);
MIRELLE_AT(HostCallBlock, maxDataBytes, 20);
MIRELLE_AT(HostCallBlock, fileHandle, 32);
MIRELLE_AT(HostCallBlock, imageMode, 44);
MIRELLE_AT(HostCallBlock, imageHeight16, 46);
MIRELLE_AT(HostCallBlock, imageWidth16, 48);
MIRELLE_AT(HostCallBlock, depth, 50);
MIRELLE_AT(HostCallBlock, planes, 52);
// The reserved runs carry these numbers: planes ends at byte 54, and 54 + 778 reserved bytes give
// 832. A field carved out of a run needs that run shortened by the same number of bytes.
MIRELLE_AT(HostCallBlock, pixelData, 832);
MIRELLE_AT(HostCallBlock, rectTop, 836);
MIRELLE_AT(HostCallBlock, rectLeft, 838);
MIRELLE_AT(HostCallBlock, rectBottom, 840);
MIRELLE_AT(HostCallBlock, rectRight, 842);
MIRELLE_AT(HostCallBlock, loPlane, 844);
MIRELLE_AT(HostCallBlock, hiPlane, 846);
MIRELLE_AT(HostCallBlock, colBytes, 848);
MIRELLE_AT(HostCallBlock, rowBytes, 852);
MIRELLE_AT(HostCallBlock, planeBytes, 856);
MIRELLE_AT(HostCallBlock, planeMap, 860);
MIRELLE_AT(HostCallBlock, pixelExchange, 1000);
MIRELLE_AT(HostCallBlock, resampleService, 1008);
MIRELLE_AT(HostCallBlock, errorString, 1024);
MIRELLE_AT(HostCallBlock, suiteAccess, 1032);
MIRELLE_AT(HostCallBlock, iccProfileHandle, 1044);
MIRELLE_AT(HostCallBlock, iccProfileSize, 1048);
MIRELLE_AT(HostCallBlock, iccProfileWanted, 1052);
MIRELLE_AT(HostCallBlock, transparencyPlane, 1080);
MIRELLE_AT(HostCallBlock, channelPorts, 1088);
MIRELLE_AT(HostCallBlock, documentInfo, 1092);
MIRELLE_AT(HostCallBlock, keepImageSize, 1096);
MIRELLE_AT(HostCallBlock, imageHeight, 1112);
MIRELLE_AT(HostCallBlock, imageWidth, 1116);
MIRELLE_AT(HostCallBlock, rect32Top, 1120);
MIRELLE_AT(HostCallBlock, rect32Left, 1124);
MIRELLE_AT(HostCallBlock, rect32Bottom, 1128);
MIRELLE_AT(HostCallBlock, rect32Right, 1132);
MIRELLE_AT(HostCallBlock, layerIndex, 1188);
MIRELLE_AT(HostCallBlock, layerName, 1192);
MIRELLE_AT(HostCallBlock, skipLayer, 1224);
MIRELLE_AT(HostCallBlock, layerVisible, 1226);
MIRELLE_AT(HostCallBlock, layerBlendKey, 1228);
MIRELLE_AT(HostCallBlock, layerOpacity, 1232);
// No offset check covers the tail: layerOpacity ends at 1233, and the 47 reserved bytes after it
// bring the record to 1280.
static_assert(sizeof(HostCallBlock) == 1280, "HostCallBlock size");

MIRELLE_AT(DocumentInfo, documentTransparency, 816);
MIRELLE_AT(DocumentInfo, layerEntries, 840);
MIRELLE_AT(LayerEntry, nextEntry, 8);
MIRELLE_AT(LayerEntry, transparencyChannel, 20);
MIRELLE_AT(LayerEntry, skipEntry, 41);
MIRELLE_AT(LayerEntry, maskChannel, 52);
MIRELLE_AT(ChannelDescriptor, port, 12);
MIRELLE_AT(ChannelDescriptor, bounds, 16);
MIRELLE_AT(ChannelReadArea, targetRect, 16);
static_assert(sizeof(ChannelReadBuffer) == 20, "five 32-bit fields");
MIRELLE_AT(PixelMap, area, 4);
MIRELLE_AT(PixelMap, rowBytes, 12);
MIRELLE_AT(PixelMap, colBytes, 16);
MIRELLE_AT(PixelMap, planes, 20);
// Four reserved pointers of 4 bytes come first; with one fewer, the module would call a different
// entry of the editor's table.
MIRELLE_AT(ResampleService, resamplePixels, 16);
MIRELLE_AT(ChannelPorts, readPixels, 4);
static_assert(sizeof(ResampleCoordinate) == 8, "8-byte table entries");
#undef MIRELLE_AT
#endif

// The result points into the list itself, nothing is copied. Null stands both for a missing info
// record and for a list that is too short.
LayerEntry* FindLayerEntry(const DocumentInfo* info, int32_t layerIndex) {
  if (info == nullptr) return nullptr;
  LayerEntry* entry = info->layerEntries;
  // The null test precedes each step: with three entries, index 2 gives the third and index 3 ends
  // on null.
  for (int32_t i = 0; i < layerIndex && entry != nullptr; ++i) {
    entry = entry->nextEntry;
  }
  return entry;
}

}  // namespace mirelle
