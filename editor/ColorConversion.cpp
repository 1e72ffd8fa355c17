#include "editor/ColorConversion.h"

#include <algorithm>
#include <cmath>

#include "host/SuiteTables.h"

namespace mirelle::editor {
namespace {

uint8_t ToByte(double v) {
  return uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Hue sector helper shared by HSB and HSL (hue 0..255 maps to 0..360).
void HueToRgb(double h, double chroma, double m, uint8_t* rgb) {
  const double hp = h * 6.0;
  const double x = chroma * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  switch (int(hp) % 6) {
    case 0:
      r = chroma, g = x;
      break;
    case 1:
      r = x, g = chroma;
      break;
    case 2:
      g = chroma, b = x;
      break;
    case 3:
      g = x, b = chroma;
      break;
    case 4:
      r = x, b = chroma;
      break;
    default:
      r = chroma, b = x;
      break;
  }
  rgb[0] = ToByte((r + m) * 255.0);
  rgb[1] = ToByte((g + m) * 255.0);
  rgb[2] = ToByte((b + m) * 255.0);
}

double LabF(double t) {
  return t > 6.0 / 29.0 ? t * t * t
                        : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
}

double Gamma(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  return linear <= 0.0031308 ? 12.92 * linear
                             : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// One colour as the module lays it out for convert8 (see the header): the
// colour's components are read from their bytes and red, green and blue are
// written to bytes 1 to 3. Byte 0 is left alone except by CMYK, which uses
// it for cyan; the module sets it afterwards.
void ConvertOne(int32_t space, uint8_t* c) {
  uint8_t* rgb = c + 1;
  const double a = c[1] / 255.0, b = c[2] / 255.0, d = c[3] / 255.0;
  switch (space) {
    case ColorSpaceHsb: {  // 0, hue, saturation, brightness
      const double chroma = d * b;
      HueToRgb(a, chroma, d - chroma, rgb);
      break;
    }
    case ColorSpaceHsl: {  // 0, hue, saturation, lightness
      const double chroma = (1.0 - std::fabs(2.0 * d - 1.0)) * b;
      HueToRgb(a, chroma, d - chroma / 2.0, rgb);
      break;
    }
    case ColorSpaceLab: {  // 0, L (0..255 = 0..100), a + 128, b + 128
      const double l = c[1] * 100.0 / 255.0;
      const double aa = c[2] - 128.0, bb = c[3] - 128.0;
      const double fy = (l + 16.0) / 116.0;
      const double x = 0.95047 * LabF(fy + aa / 500.0);
      const double y = LabF(fy);
      const double z = 1.08883 * LabF(fy - bb / 200.0);
      rgb[0] = ToByte(255.0 * Gamma(3.2406 * x - 1.5372 * y - 0.4986 * z));
      rgb[1] = ToByte(255.0 * Gamma(-0.9689 * x + 1.8758 * y + 0.0415 * z));
      rgb[2] = ToByte(255.0 * Gamma(0.0557 * x - 0.2040 * y + 1.0570 * z));
      break;
    }
    case ColorSpaceCmyk: {  // cyan, magenta, yellow, black (255 = full ink)
      const double k = 1.0 - c[3] / 255.0;
      const double cyan = c[0] / 255.0, magenta = a, yellow = b;
      rgb[0] = ToByte(255.0 * (1.0 - cyan) * k);
      rgb[1] = ToByte(255.0 * (1.0 - magenta) * k);
      rgb[2] = ToByte(255.0 * (1.0 - yellow) * k);
      break;
    }
    case ColorSpaceGray:  // 0, 0, 0, gray
      rgb[0] = rgb[1] = rgb[2] = c[3];
      break;
    default:  // RGB, and anything else, stays as it is
      break;
  }
}

}  // namespace

int32_t ConvertColorsToRgb(int32_t space, uint8_t* colors, int16_t count) {
  // The count is an unsigned 16-bit number: rows up to 65535 pixels.
  const int n = uint16_t(count);
  for (int i = 0; i < n; ++i) ConvertOne(space, colors + 4 * i);
  return 0;
}

int32_t Convert16To8(const uint16_t* samples, uint8_t* bytes, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    bytes[i] =
        uint8_t((std::min<uint32_t>(samples[i], 32768) * 255 + 16384) / 32768);
  }
  return 0;
}

int32_t Convert32To8(const float* samples, uint8_t* bytes, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    const float v = samples[i];
    bytes[i] = std::isnan(v) ? 0 : ToByte(double(v) * 255.0);
  }
  return 0;
}

}  // namespace mirelle::editor
