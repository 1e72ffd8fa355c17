// The editor's layer pixels, in the image's own mode and depth, to the stored
// 4-byte pixels (transparency, red, green, blue), with the layer's mask and
// transparency channel multiplied into the transparency byte.
#include "pixels/CaptureConversion.h"

#include <algorithm>
#include <cstring>

#include "host/OwnedBuffer.h"
#include "host/Protocol.h"
#include "host/SizeProduct.h"

namespace mirelle {
namespace {

constexpr int32_t StoredSpace = ColorSpaceRgb;
// convert8 takes its count as 16 bits: wider rows go in pieces of this size.
constexpr int64_t MaxConvertCount = 65535;

// Below 2^62: a further factor goes through SaturatingProduct.
int64_t PixelCount(const HostCallBlock& block) {
  return int64_t(block.imageWidth) * int64_t(block.imageHeight);
}

// Where the samples of an image mode go in a pixel before convert8 turns it
// into the stored RGB (bytes 1 to 3).
struct ModeLayout {
  int16_t mode;
  int32_t space;    // the editor's colour-space number
  int firstByte;    // byte that receives s0
  int sampleCount;  // s0 .. s(sampleCount - 1) land in consecutive bytes
};

constexpr ModeLayout ModeTable[] = {
    {ModeGray, ColorSpaceGray, 3, 1},  // gray:      0, 0, 0, s0
    {ModeCmyk, ColorSpaceCmyk, 0, 4},  // CMYK:      s0, s1, s2, s3
    {ModeHsl, ColorSpaceHsl, 1, 3},    // HSL:       0, s0, s1, s2
    {ModeHsb, ColorSpaceHsb, 1, 3},    // HSB:       0, s0, s1, s2
    {ModeLab, ColorSpaceLab, 1, 3},    // Lab:       0, s0, s1, s2
};

// Modes outside the table place nothing and convert from the stored space.
ModeLayout LayoutOf(int16_t mode) {
  for (const ModeLayout& layout : ModeTable) {
    if (layout.mode == mode) return layout;
  }
  return {mode, StoredSpace, 0, 0};
}

// The transparency position must name a sample of the pixel (0 = none), and
// the pixel must hold the samples the packing reads; otherwise the packing
// would read past the pixel, and past the buffer at its end.
bool SamplesFit(const HostCallBlock& block, int sampleCount) {
  const int32_t planes = block.planes;
  const int32_t transparency = block.transparencyPlane;
  return planes >= sampleCount && transparency >= 0 &&
         (transparency == 0 || transparency < planes);
}

uint8_t TransparencyOf(const uint8_t* pixelSamples, int32_t transparencyPlane) {
  return transparencyPlane != 0 ? pixelSamples[transparencyPlane] : 255;
}

// The editor's bytes for one channel sit from `data` on, one row of the area
// filled every `stride` bytes; channel byte (r, c) meets pixel (top + r,
// left + c) of the image. The multiply stops at the image's edges.
void MultiplyTransparency(const uint8_t* channel, int64_t stride,
                          const Rect32& bounds, const HostCallBlock& block,
                          uint8_t* pixels) {
  const int64_t width = block.imageWidth;
  const int64_t rowEnd = std::min<int64_t>(bounds.bottom, block.imageHeight);
  const int64_t columnEnd = std::min<int64_t>(bounds.right, width);
  if (columnEnd <= bounds.left) return;
  for (int64_t row = bounds.top; row < rowEnd; ++row) {
    const uint8_t* source = channel + (row - bounds.top) * stride;
    uint8_t* target = pixels + (row * width + bounds.left) * 4;
    for (int64_t column = bounds.left; column < columnEnd; ++column) {
      const uint32_t m = source[column - bounds.left];
      *target = uint8_t(uint32_t(*target) * m / 255);
      target += 4;
    }
  }
}

}  // namespace

uint8_t* ConvertTo8Bit(const HostCallBlock& block, Host& host) {
  const int32_t planes = block.planes;
  const int64_t samples = SaturatingProduct(PixelCount(block), planes);
  OwnedBuffer out(host.suites, host.suites.AllocateBuffer64(samples));
  if (out.Get() == nullptr) {
    host.messages.Record("not enough memory for 8Bit data");
    return nullptr;
  }
  const auto* source = static_cast<const uint8_t*>(block.pixelData);
  if (samples == 0) return static_cast<uint8_t*>(out.Release());
  if (source == nullptr) {
    // No exchange buffer: WriteLayerStart did not get one.
    host.messages.Record("cannot convert to 8Bit");
    return nullptr;
  }
  uint8_t* bytes = out.Bytes();
  const int64_t pixelCount = PixelCount(block);
  switch (block.depth) {
    case 8:
      std::memcpy(bytes, source, size_t(samples));
      break;
    case 16: {
      const ColorSpaceSuite& suite = host.suites.ColorSpaces();
      const auto* wide = reinterpret_cast<const uint16_t*>(source);
      for (int64_t p = 0; p < pixelCount; ++p) {
        if (suite.convert16To8(wide + p * planes, bytes + p * planes,
                               int16_t(planes)) != 0) {
          host.messages.Record("cannot convert to 8Bit");
          return nullptr;
        }
      }
      break;
    }
    case 32: {
      const ColorSpaceSuite& suite = host.suites.ColorSpaces();
      const auto* wide = reinterpret_cast<const float*>(source);
      for (int64_t p = 0; p < pixelCount; ++p) {
        if (suite.convert32To8(wide + p * planes, bytes + p * planes,
                               int16_t(planes)) != 0) {
          host.messages.Record("cannot convert to 8Bit");
          return nullptr;
        }
      }
      break;
    }
    default:
      // A depth the module does not read: the samples are taken as 0.
      std::memset(bytes, 0, size_t(samples));
      break;
  }
  return static_cast<uint8_t*>(out.Release());
}

uint8_t* PackRgbPixels(const HostCallBlock& block, SuiteRegistry& suites,
                       const uint8_t* samples) {
  if (!SamplesFit(block, 3)) return nullptr;
  const int64_t pixelCount = PixelCount(block);
  OwnedBuffer out(suites,
                  suites.AllocateBuffer64(SaturatingProduct(pixelCount, 4)));
  if (out.Get() == nullptr) return nullptr;
  const int32_t planes = block.planes;
  const int32_t transparency = block.transparencyPlane;
  uint8_t* pixel = out.Bytes();
  for (int64_t p = 0; p < pixelCount; ++p, pixel += 4) {
    const uint8_t* s = samples + p * planes;
    pixel[0] = TransparencyOf(s, transparency);
    pixel[1] = s[0];
    pixel[2] = s[1];
    pixel[3] = s[2];
  }
  return static_cast<uint8_t*>(out.Release());
}

uint8_t* PackConvertedPixels(const HostCallBlock& block, SuiteRegistry& suites,
                             const uint8_t* samples) {
  const ModeLayout layout = LayoutOf(block.imageMode);
  if (!SamplesFit(block, layout.sampleCount)) return nullptr;
  const int64_t width = std::max<int32_t>(block.imageWidth, 0);
  const int64_t height = std::max<int32_t>(block.imageHeight, 0);
  OwnedBuffer out(
      suites, suites.AllocateBuffer64(SaturatingProduct(PixelCount(block), 4)));
  if (out.Get() == nullptr) return nullptr;
  if (width == 0 || height == 0) return static_cast<uint8_t*>(out.Release());

  const ColorSpaceSuite& suite = suites.ColorSpaces();
  const int32_t planes = block.planes;
  const int32_t transparency = block.transparencyPlane;
  // Bytes the mode table does not place stay 0.
  std::memset(out.Get(), 0, size_t(width * height * 4));
  for (int64_t row = 0; row < height; ++row) {
    uint8_t* rowPixels = out.Bytes() + row * width * 4;
    const uint8_t* rowSamples = samples + row * width * planes;
    for (int64_t c = 0; c < width; ++c) {
      for (int k = 0; k < layout.sampleCount; ++k) {
        rowPixels[c * 4 + layout.firstByte + k] = rowSamples[c * planes + k];
      }
    }
    int32_t status = 0;
    for (int64_t done = 0; done < width && status == 0;
         done += MaxConvertCount) {
      const int64_t count = std::min(width - done, MaxConvertCount);
      status = suite.convert8(layout.space, StoredSpace, rowPixels + done * 4,
                              int16_t(uint16_t(count)));
    }
    for (int64_t c = 0; c < width; ++c) {
      rowPixels[c * 4] = TransparencyOf(rowSamples + c * planes, transparency);
    }
    if (status != 0) return nullptr;  // later rows are not converted
  }
  return static_cast<uint8_t*>(out.Release());
}

void ApplyChannel(const HostCallBlock& block, SuiteRegistry& suites,
                  const ChannelDescriptor* channel, uint8_t* pixels) {
  if (channel == nullptr) return;
  const Rect32 bounds = channel->bounds;
  // The buffer covers rows 0 to bottom and columns 0 to right, so an area
  // that starts above or left of the image would not fit in it: such a
  // channel is left out, as is an empty one.
  if (bounds.top < 0 || bounds.left < 0 || bounds.bottom <= bounds.top ||
      bounds.right <= bounds.left) {
    return;
  }
  const int64_t columns = bounds.right;
  if (columns > INT32_MAX / 8) return;  // rowBits would not fit
  OwnedBuffer buffer(suites,
                     suites.AllocateBuffer64(int64_t(bounds.bottom) * columns));
  if (buffer.Get() == nullptr) return;
  const ChannelPorts* ports = block.channelPorts;
  if (ports == nullptr || ports->readPixels == nullptr) return;

  const ChannelReadArea area{bounds, bounds};
  const Rect32 toFill = bounds;
  ChannelReadBuffer readBuffer{buffer.Get(), int32_t(columns * 8), 8, 0, 8};
  Rect32 filled{0, 0, 0, 0};
  const int16_t status =
      ports->readPixels(channel->port, &area, &toFill, &readBuffer, &filled);
  if (status != 0 || filled.bottom != toFill.bottom ||
      filled.right != toFill.right) {
    return;
  }
  MultiplyTransparency(buffer.Bytes(), columns, bounds, block, pixels);
}

uint8_t* ConvertLayerPixels(const HostCallBlock& block, Host& host) {
  SuiteRegistry& suites = host.suites;
  OwnedBuffer samples(suites, ConvertTo8Bit(block, host));
  if (samples.Get() == nullptr) return nullptr;
  OwnedBuffer pixels(suites,
                     block.imageMode == ModeRgb
                         ? PackRgbPixels(block, suites, samples.Bytes())
                         : PackConvertedPixels(block, suites, samples.Bytes()));
  samples.Reset();  // gone before the channels are read
  if (pixels.Get() == nullptr) {
    host.messages.Record("cannot convert layer data");
    return nullptr;
  }

  const DocumentInfo* info = block.documentInfo;
  const LayerEntry* entry = FindLayerEntry(info, block.layerIndex);
  // The mask first, then the transparency: each step truncates.
  ApplyChannel(block, suites, entry != nullptr ? entry->maskChannel : nullptr,
               pixels.Bytes());
  const ChannelDescriptor* transparency = nullptr;
  if (info != nullptr) {
    transparency =
        info->layerEntries == nullptr
            ? info->documentTransparency
            : (entry != nullptr ? entry->transparencyChannel : nullptr);
  }
  ApplyChannel(block, suites, transparency, pixels.Bytes());
  return static_cast<uint8_t*>(pixels.Release());
}

}  // namespace mirelle
