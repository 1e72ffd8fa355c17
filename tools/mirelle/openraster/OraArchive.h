// Reading an OpenRaster archive: its mimetype and stack.xml checked, the
// layers' sources found, and one layer at a time decoded onto the canvas.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mirelle/openraster/OraStack.h"
#include "tools/mirelle/openraster/ZipReader.h"

namespace mirelle::tool {

// Opens `path` and reads its stack; false, with the reason, when the file
// is no OpenRaster archive, an entry breaks ZipReader's rules, stack.xml is
// missing or refused (ParseStack), or a layer's source is missing.
bool ReadOraArchive(const std::string& path, ZipReader& zip, OraStack& stack,
                    std::string& error, int64_t maxPixels = MaxPngPixels);

// Where a layer's pixels are: its PNG entry and its offset on the canvas.
struct LayerPlacement {
  std::string source;
  int64_t x = 0;
  int64_t y = 0;
};

// The layer's PNG placed at its offset on a stack.width x stack.height
// canvas of RGBA pixels (transparent elsewhere; parts outside are cut off).
// A PNG above `maxPixels` is refused from its header. `canvas` is replaced,
// so that no earlier layer's memory stays with it.
bool ReadLayerPixels(ZipReader& zip, const OraStack& stack,
                     const LayerPlacement& layer, std::vector<uint8_t>& canvas,
                     std::string& error, int64_t maxPixels);

}  // namespace mirelle::tool
