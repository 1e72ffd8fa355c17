// The editor's layer pixels (any admitted mode and depth) to 4-byte pixels
// with the layer's mask and transparency applied. `block` is the call block
// of the request (the image's mode, depth, planes, size, the exchanged
// pixels and the layer's channels); buffers and conversions come from the
// host's suites, messages go to its recorder.
#pragma once

#include <cstdint>

#include "host/Host.h"
#include "host/HostCallBlock.h"

namespace mirelle {

uint8_t* ConvertLayerPixels(const HostCallBlock& block, Host& host);
uint8_t* ConvertTo8Bit(const HostCallBlock& block, Host& host);
uint8_t* PackRgbPixels(const HostCallBlock& block, SuiteRegistry& suites,
                       const uint8_t* samples);
uint8_t* PackConvertedPixels(const HostCallBlock& block, SuiteRegistry& suites,
                             const uint8_t* samples);
void ApplyChannel(const HostCallBlock& block, SuiteRegistry& suites,
                  const ChannelDescriptor* channel, uint8_t* pixels);

}  // namespace mirelle
