/*
 * Accumulates sources on a 16-bit canvas and converts the result to bytes. Both Composite
 * overloads wrap their input in a small reader whose At returns a pixel as fractions with opacity
 * applied, and CompositeFrom runs one loop over either kind. The order of the calls matters, since
 * each one reads what the earlier ones left in m_samples.
 */
#include "tools/mirelle/images/GroupCanvas.h"

#include <algorithm>

#include "editor/ImageBytes.h"

namespace mirelle::tool {
namespace {

// The conversion truncates, so adding 0.5 rounds to nearest: 0.5 becomes 32768.
uint16_t ToSample(double value) {
  return uint16_t(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
}

// The largest numerator, 65535 * 255 + 32767, fits in 32 bits. A byte v stored as v * 257 comes
// back as exactly v.
uint8_t SampleToByte(uint16_t sample) {
  return uint8_t((uint32_t(sample) * 255u + 32767u) / 65535u);
}

// A source of 8-bit pixels, and one of 16-bit pixels (a group).
struct BytePixels {
  const uint8_t* rgba;
  Rgba At(size_t i, double opacity) const {
    const uint8_t* p = rgba + i * 4;
    return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0 * opacity};
  }
};
struct SamplePixels {
  const uint16_t* samples;
  Rgba At(size_t i, double opacity) const {
    const uint16_t* p = samples + i * 4;
    return {p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0,
            p[3] / 65535.0 * opacity};
  }
};

}  // namespace

GroupCanvas::GroupCanvas(int32_t width, int32_t height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_samples(
          editor::ImageBytesOrThrow(m_width, m_height, 4 * sizeof(uint16_t)) /
              sizeof(uint16_t),
          0) {}

template <typename Source>
void GroupCanvas::CompositeFrom(const Source& source, double opacity,
                                CompositeOperation operation) {
  const size_t count = m_samples.size() / 4;
  // Only the Porter-Duff operators that keep nothing of the backdrop where
  // the source is transparent change pixels the source does not cover.
  const bool transparentSourceKeeps =
      operation != CompositeOperation::Clear &&
      operation != CompositeOperation::Copy &&
      operation != CompositeOperation::SourceIn &&
      operation != CompositeOperation::DestinationIn &&
      operation != CompositeOperation::SourceOut &&
      operation != CompositeOperation::DestinationAtop;
  for (size_t i = 0; i < count; ++i) {
    const Rgba s = source.At(i, opacity);
    // For the other operations a transparent source leaves the backdrop with a fraction of 1, so
    // the pixel is skipped. The six listed above give it 0 there and must go on to erase it.
    if (s.a <= 0 && transparentSourceKeeps) continue;
    uint16_t* p = m_samples.data() + i * 4;
    const Rgba b{p[0] / 65535.0, p[1] / 65535.0, p[2] / 65535.0,
                 p[3] / 65535.0};
    const Rgba out = CompositePixel(operation, b, s);
    p[0] = ToSample(out.r);
    p[1] = ToSample(out.g);
    p[2] = ToSample(out.b);
    p[3] = ToSample(out.a);
  }
}

void GroupCanvas::Composite(const uint8_t* rgba, double opacity,
                            CompositeOperation operation) {
  CompositeFrom(BytePixels{rgba}, opacity, operation);
}

void GroupCanvas::Composite(const GroupCanvas& group, double opacity,
                            CompositeOperation operation) {
  // The group's samples are read directly at 16 bits, so nesting adds no rounding to 8 bits.
  CompositeFrom(SamplePixels{group.m_samples.data()}, opacity, operation);
}

std::vector<uint8_t> GroupCanvas::ToRgba() const {
  std::vector<uint8_t> rgba(m_samples.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // A tiny transparency can round to sample 0 while its colours do not, so they are cleared
    // here.
    const bool empty = m_samples[i + 3] == 0;
    for (size_t c = 0; c < 3; ++c) {
      rgba[i + c] = empty ? 0 : SampleToByte(m_samples[i + c]);
    }
    rgba[i + 3] = SampleToByte(m_samples[i + 3]);
  }
  return rgba;
}

}  // namespace mirelle::tool
