/*
 * Opens an OpenRaster archive and delivers its layers one at a time as canvas-sized RGBA.
 * ReadOraArchive comes first: it checks the archive, fills the OraStack and leaves `zip` open.
 * ReadLayerPixels then takes that same reader and stack to decode one layer and place it.
 */
#include "tools/mirelle/openraster/OraArchive.h"

#include <algorithm>
#include <cstring>

#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/openraster/OraLimits.h"

namespace mirelle::tool {
namespace {

const std::string MimeType = "image/openraster";

}  // namespace

bool ReadOraArchive(const std::string& path, ZipReader& zip, OraStack& stack,
                    std::string& error, int64_t maxPixels) {
  if (!zip.Open(path, error)) return false;
  const ZipEntry* mimetype = zip.Find("mimetype");
  std::vector<uint8_t> bytes;
  if (mimetype == nullptr) {
    error = "the archive has no mimetype entry: not an OpenRaster file";
    return false;
  }
  // A real mimetype is 16 bytes long, so the 256-byte limit is ample. The comparison below is
  // exact: even a trailing newline is refused.
  if (!zip.Read(*mimetype, 256, bytes, error)) return false;
  if (std::string(bytes.begin(), bytes.end()) != MimeType) {
    error = "the archive's mimetype is not " + MimeType +
            ": not an OpenRaster file";
    return false;
  }
  // Method 0 is ZIP's "stored". A misplaced or compressed mimetype only earns a warning, as its
  // content has already matched.
  if (&zip.Entries().front() != mimetype || mimetype->method != 0) {
    stack.warnings.push_back(
        "the mimetype entry is not the first entry stored uncompressed, as "
        "OpenRaster asks; read anyway");
  }
  const ZipEntry* xml = zip.Find("stack.xml");
  if (xml == nullptr) {
    error = "the archive has no stack.xml";
    return false;
  }
  if (!zip.Read(*xml, ora::MaxStackXmlBytes, bytes, error) ||
      !ParseStack(std::string(bytes.begin(), bytes.end()), stack, error,
                  maxPixels)) {
    return false;
  }
  // Hidden layers are checked too, so a bad or absent source fails here, before any pixels are
  // decoded.
  for (const OraLayer& layer : stack.layers) {
    if (const std::string problem = CheckEntryName(layer.source);
        !problem.empty()) {
      error = "stack.xml: layer \"" + layer.name + "\": " + problem;
      return false;
    }
    if (zip.Find(layer.source) == nullptr) {
      error = "stack.xml: layer \"" + layer.name + "\": its source \"" +
              layer.source + "\" is not in the archive";
      return false;
    }
  }
  return true;
}

bool ReadLayerPixels(ZipReader& zip, const OraStack& stack,
                     const LayerPlacement& layer, std::vector<uint8_t>& canvas,
                     std::string& error, int64_t maxPixels) {
  // Whatever the canvas held goes first, capacity and all.
  std::vector<uint8_t>().swap(canvas);
  const ZipEntry* entry = zip.Find(layer.source);
  std::vector<uint8_t> png;
  // A missing entry skips Read, which would otherwise have set the reason, so it is set here.
  if (entry == nullptr || !zip.Read(*entry, ora::MaxEntryBytes, png, error)) {
    if (entry == nullptr) error = "\"" + layer.source + "\" is missing";
    return false;
  }
  RgbaImage image;
  if (!DecodePng(png, image, error, maxPixels)) {
    error = "\"" + layer.source + "\" is not a usable PNG: " + error;
    return false;
  }
  // The compressed bytes go before the canvas is allocated, which lowers the peak memory.
  std::vector<uint8_t>().swap(png);
  const size_t rowBytes = size_t(stack.width) * 4;
  // A layer that covers the canvas exactly hands over its decoded buffer without a copy.
  if (layer.x == 0 && layer.y == 0 && image.width == stack.width &&
      image.height == stack.height) {
    canvas = std::move(image.rgba);
    return true;
  }
  canvas.assign(rowBytes * size_t(stack.height), 0);
  // The source image stays only while it is copied.
  // The part of the layer on the canvas, in canvas coordinates.
  const int64_t left = std::max<int64_t>(0, layer.x);
  // With x = -10, an image 50 wide on a canvas 100 wide gives left 0 and right 40: 40 pixels are
  // copied, starting at the image's column 10.
  const int64_t top = std::max<int64_t>(0, layer.y);
  const int64_t right = std::min<int64_t>(stack.width, layer.x + image.width);
  const int64_t bottom =
      std::min<int64_t>(stack.height, layer.y + image.height);
  // A layer wholly beside the canvas has left >= right (x = 120 on a width of 100 gives 120 and
  // 100); without the test, the negative width would turn into a huge byte count.
  for (int64_t y = top; y < bottom && left < right; ++y) {
    const uint8_t* from = image.rgba.data() +
                          size_t(y - layer.y) * size_t(image.width) * 4 +
                          size_t(left - layer.x) * 4;
    std::memcpy(canvas.data() + size_t(y) * rowBytes + size_t(left) * 4, from,
                size_t(right - left) * 4);
  }
  return true;
}

}  // namespace mirelle::tool
