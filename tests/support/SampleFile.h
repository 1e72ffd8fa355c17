// The built-in example file, examples/sample.mirl: a 64 x 48 image with
// three layers, as another producer might write it (layer rectangles, a
// thumbnail chunk). tools/make_sample.cpp writes these bytes; a test checks
// that the committed file still equals them.
#pragma once

#include <cmath>

#include "tests/support/MirelleFileBuilder.h"

namespace mirelle::testing {

constexpr int32_t SampleWidth = 64;
constexpr int32_t SampleHeight = 48;

// Opaque sky over sea: a vertical gradient on the whole canvas.
inline Bytes SampleBackground() {
  Bytes pixels;
  for (int32_t y = 0; y < SampleHeight; ++y) {
    for (int32_t x = 0; x < SampleWidth; ++x) {
      const bool sea = y >= 30;
      AppendFour(pixels, 255, uint8_t(sea ? 20 : 90 + y * 3),
                 uint8_t(sea ? 60 + y : 150 + y * 2),
                 uint8_t(sea ? 140 + x : 230 - y));
    }
  }
  return pixels;
}

// A yellow disc on transparency, 16 x 16.
inline Bytes SampleSun() {
  Bytes pixels;
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const double dx = x - 7.5;
      const double dy = y - 7.5;
      const bool inside = std::sqrt(dx * dx + dy * dy) <= 7.0;
      AppendFour(pixels, uint8_t(inside ? 255 : 0), 255, 220, 40);
    }
  }
  return pixels;
}

// A half-transparent grey band, 40 x 6.
inline Bytes SampleNote() { return SolidPixels(40, 6, 128, 60, 60, 60); }

inline std::string SampleDescription() {
  return ImageXml(
      SampleWidth, SampleHeight,
      {R"(name="Sky &amp; Sea" visible="true" alpha="1" blendmode="0")",
       R"(name="Sun" visible="true" alpha="0.8" blendmode="4" x="40" y="4" width="16" height="16")",
       R"(name="Notiz &#xFC;ber" visible="false" alpha="0.5" blendmode="2" x="12" y="38" width="40" height="6")"});
}

inline Bytes SampleFileBytes() {
  MirelleFileBuilder file;
  file.Header(1, 16, SampleWidth, SampleHeight)
      .Info("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
            SampleDescription())
      .Layer(SampleBackground())
      .Layer(SampleSun())
      .Layer(SampleNote())
      .Chunk("THMB", Bytes(16, 0xAB));
  return file.Build();
}

}  // namespace mirelle::testing
