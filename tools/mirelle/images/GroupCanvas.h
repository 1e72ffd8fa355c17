// A canvas that layers and groups are composited onto by any operation of
// CompositeOps: each pixel computed in double precision, kept as 16 bits per
// sample (straight red, green, blue, transparency) between layers, and
// rounded to 8 bits once, at the end. A group's own layers go onto a canvas
// of their own, which is then composited onto its parent's as one source.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/HeldCanvas.h"
#include "tools/mirelle/images/CompositeOps.h"

namespace mirelle::tool {

class GroupCanvas {
 public:
  // A transparent canvas of width x height pixels (both at least 0).
  GroupCanvas(int32_t width, int32_t height);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }

  // `rgba` (width x height pixels: red, green, blue, transparency, 8 bits
  // each) composited onto this canvas at `opacity` (0..1).
  void Composite(const uint8_t* rgba, double opacity,
                 CompositeOperation operation);
  // Another canvas of the same size, as one source.
  void Composite(const GroupCanvas& group, double opacity,
                 CompositeOperation operation);

  // The canvas in 8 bits: red, green, blue, transparency; a transparent
  // pixel is transparent black.
  std::vector<uint8_t> ToRgba() const;

 private:
  template <typename Source>
  void CompositeFrom(const Source& source, double opacity,
                     CompositeOperation operation);

  int32_t m_width;
  int32_t m_height;
  editor::HeldCanvas<uint16_t> m_samples;
};

}  // namespace mirelle::tool
