// The editor's layer pixels (any admitted mode and depth) to 4-byte pixels
// with the layer's mask and transparency applied.
#pragma once

#include <cstdint>

#include "host/HostCallBlock.h"

namespace mirelle {

uint8_t* ConvertLayerPixels();
uint8_t* ConvertTo8Bit();
uint8_t* PackRgbPixels(const uint8_t* samples);
uint8_t* PackConvertedPixels(const uint8_t* samples);
void ApplyChannel(const ChannelDescriptor* channel, uint8_t* pixels);

}  // namespace mirelle
