// Bounds on what an OpenRaster archive may declare, checked before anything
// is inflated or allocated.
#pragma once

#include <cstdint>

namespace mirelle::tool::ora {

constexpr int64_t MaxEntries = 4096;
constexpr int64_t MaxLayers = 1024;
// Declared uncompressed bytes of one entry and of all entries together.
constexpr int64_t MaxEntryBytes = int64_t(256) << 20;
constexpr int64_t MaxArchiveBytes = int64_t(1) << 30;
constexpr int64_t MaxStackXmlBytes = int64_t(4) << 20;
// Deflate expands at most about 1032 to 1; a declared size beyond that
// ratio is a lie (or a bomb).
constexpr int64_t MaxDeflateRatio = 1032;
// Nesting of elements in stack.xml, checked before the XML parser runs.
constexpr int MaxStackDepth = 32;
// Of a side of the canvas: the save sequence scales layers down through
// the editor's resampling, whose areas have 16-bit coordinates.
constexpr int64_t MaxSide = 32767;
// Of an entry's name; layer names are bounded by stack.xml's size alone, so
// that any name the module stores comes back.
constexpr int MaxNameBytes = 1024;

}  // namespace mirelle::tool::ora
