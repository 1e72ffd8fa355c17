// Brings a layer down to the stored size through the editor's resampling:
// the module names, for every target pixel, the one source pixel it takes.
#include "pixels/Downscale.h"

#include "host/OwnedBuffer.h"

namespace mirelle {
namespace {

constexpr int32_t FixedOne = 65536;  // 1.0 in 16.16 fixed point
// The PixelMap area fields and the 16.16 table entries are signed 16-bit
// numbers in their integer part: larger sides cannot be described.
constexpr int32_t MaxResampleSide = 32767;
constexpr int32_t NearestSourcePixel = 1;

PixelMap MapOf(void* data, int32_t width, int32_t height) {
  PixelMap map{};
  map.data = data;
  map.area = Rect16{0, 0, int16_t(height), int16_t(width)};
  map.rowBytes = width * 4;
  map.colBytes = 4;
  map.planes = 4;
  return map;
}

}  // namespace

void FillCoordinateTable(ResampleCoordinate* table, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t targetWidth,
                         int32_t targetHeight) {
  // Running sums r x sourceHeight and c x sourceWidth, in 64 bits so that
  // they cannot wrap; one division per row and one per pixel.
  int64_t rowSum = 0;
  for (int32_t r = 0; r < targetHeight; ++r, rowSum += sourceHeight) {
    const int32_t sourceRow = int32_t(rowSum / targetHeight) + 1;
    int64_t columnSum = 0;
    for (int32_t c = 0; c < targetWidth; ++c, columnSum += sourceWidth) {
      table->sourceRow = sourceRow * FixedOne;
      table->sourceColumn = (int32_t(columnSum / targetWidth) + 1) * FixedOne;
      ++table;
    }
  }
}

uint8_t* DownscalePixels(SuiteRegistry& suites, const ResampleService* service,
                         const uint8_t* pixels, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t targetWidth,
                         int32_t targetHeight) {
  if (sourceWidth < 0 || sourceHeight < 0 || targetWidth < 0 ||
      targetHeight < 0 || sourceWidth > MaxResampleSide ||
      sourceHeight > MaxResampleSide || targetWidth > MaxResampleSide ||
      targetHeight > MaxResampleSide) {
    return nullptr;
  }
  const int64_t targetPixels = int64_t(targetWidth) * targetHeight;
  OwnedBuffer target(suites, suites.AllocateBuffer64(targetPixels * 4));
  OwnedBuffer table(suites, suites.AllocateBuffer64(targetPixels * 8));
  if (target.Get() == nullptr || table.Get() == nullptr) return nullptr;

  auto* entries = static_cast<ResampleCoordinate*>(table.Get());
  FillCoordinateTable(entries, sourceWidth, sourceHeight, targetWidth,
                      targetHeight);
  const PixelMap source =
      MapOf(const_cast<uint8_t*>(pixels), sourceWidth, sourceHeight);
  PixelMap targetMap = MapOf(target.Get(), targetWidth, targetHeight);

  const bool resampled =
      service != nullptr && service->resamplePixels != nullptr &&
      service->resamplePixels(&source, &targetMap, &targetMap.area, entries,
                              NearestSourcePixel) == 0;
  table.Reset();
  if (!resampled) return nullptr;
  return static_cast<uint8_t*>(target.Release());
}

}  // namespace mirelle
