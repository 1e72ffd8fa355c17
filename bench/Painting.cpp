/*
 * Generates a layered picture from a fixed seed, so the content repeats from run to run, then has
 * the module save it. Layers are composed in floating point and rounded to bytes once, in two
 * channel orders. PaintingBlocks depends on PaintingFile, which depends on ThePainting; each
 * result is a function-local static computed on first use, so whichever is called first pulls in
 * what it needs.
 */
#include "bench/Painting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editor/Editor.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

// Channels run from 0 to 1 and colour is not multiplied by alpha, which is why PaintStroke divides
// by the combined alpha.
struct Rgba {
  float r, g, b, a;
};

// One xorshift step, changing the caller's state in place. The state must not start at zero, since
// shifts and exclusive-ors of zero give zero for ever.
uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Gives 0 to 0.9999 in steps of 1/10000, never 1, so Unit * 1600 stays at or below 1599.84.
float Unit(uint32_t& state) { return float(Next(state) % 10000) / 10000.0f; }

// An opaque two-way gradient with a faint grain.
void PaintBackground(std::vector<Rgba>& layer, uint32_t seed) {
  for (int32_t y = 0; y < PaintingHeight; ++y) {
    for (int32_t x = 0; x < PaintingWidth; ++x) {
      const float u = float(x) / PaintingWidth;
      const float v = float(y) / PaintingHeight;
      const float grain = float(Next(seed) % 5) / 255.0f;
      layer[size_t(y) * PaintingWidth + size_t(x)] = {
          0.2f + 0.6f * v + grain, 0.3f + 0.4f * u, 0.8f - 0.5f * v, 1.0f};
    }
  }
}

// Soft round brush dabs along a wavy path, the colour drifting along it;
// "over" compositing of each dab onto what the layer already holds.
void PaintStroke(std::vector<Rgba>& layer, uint32_t& state) {
  float x = Unit(state) * PaintingWidth;
  float y = Unit(state) * PaintingHeight;
  float angle = Unit(state) * 6.283f;
  const float radius = 12.0f + Unit(state) * 40.0f;
  // Braced initialisers are evaluated left to right, so red, green and blue take their draws in a
  // fixed order; reordering any draw changes the whole picture after it.
  Rgba colour{Unit(state), Unit(state), Unit(state), 0.0f};
  const int dabs = 150 + int(Next(state) % 250);
  for (int d = 0; d < dabs; ++d) {
    angle += (Unit(state) - 0.5f) * 0.3f;
    // Steps of 0.35 of the radius make neighbouring dabs overlap: with radius 40 the centre moves
    // 14 pixels.
    x += std::cos(angle) * radius * 0.35f;
    y += std::sin(angle) * radius * 0.35f;
    colour.r = std::clamp(colour.r + (Unit(state) - 0.5f) * 0.02f, 0.0f, 1.0f);
    colour.g = std::clamp(colour.g + (Unit(state) - 0.5f) * 0.02f, 0.0f, 1.0f);
    // Clips the dab's square to the canvas. The path may wander outside: at x = -60 with radius
    // 40, x0 is 0 and x1 is -20, so the pixel loop does not run.
    const int32_t x0 = std::max(0, int32_t(x - radius));
    const int32_t x1 = std::min(PaintingWidth - 1, int32_t(x + radius));
    const int32_t y0 = std::max(0, int32_t(y - radius));
    const int32_t y1 = std::min(PaintingHeight - 1, int32_t(y + radius));
    for (int32_t py = y0; py <= y1; ++py) {
      for (int32_t px = x0; px <= x1; ++px) {
        const float dx = (float(px) - x) / radius;
        const float dy = (float(py) - y) / radius;
        const float r2 = dx * dx + dy * dy;
        // Leaving out the rim keeps a above zero, so the divisions by out below never divide by
        // zero.
        if (r2 >= 1.0f) continue;
        const float a = 0.35f * (1.0f - r2) * (1.0f - r2);  // soft edge
        Rgba& p = layer[size_t(py) * PaintingWidth + size_t(px)];
        // Two dab centres on an empty pixel give 0.35, then 0.35 + 0.35 * 0.65 = 0.5775. With p.a
        // at 0, out equals a and the pixel takes the dab's colour unchanged.
        const float out = a + p.a * (1.0f - a);
        p.r = (colour.r * a + p.r * p.a * (1.0f - a)) / out;
        p.g = (colour.g * a + p.g * p.a * (1.0f - a)) / out;
        p.b = (colour.b * a + p.b * p.a * (1.0f - a)) / out;
        p.a = out;
      }
    }
  }
}

uint8_t Byte(float v) {
  return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

Painting Paint() {
  Painting painting;
  editor::SaveImage& image = painting.image;
  image = editor::RgbaImage(PaintingWidth, PaintingHeight);
  uint32_t state = 0x9E3779B9u;
  const uint32_t blendKeys[] = {FourCharCode("Nrml"), FourCharCode("Mltp"),
                                FourCharCode("Scrn"), FourCharCode("Ovrl")};
  for (int i = 0; i < PaintingLayers; ++i) {
    std::vector<Rgba> layer(size_t(PaintingWidth) * PaintingHeight,
                            Rgba{0, 0, 0, 0});
    if (i == 0) {
      // The seed is taken by value, so the grain does not advance state and the first stroke layer
      // draws from the same starting number.
      PaintBackground(layer, state);
    } else {
      const int strokes = 4 + int(Next(state) % 5);
      for (int s = 0; s < strokes; ++s) PaintStroke(layer, state);
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(LayerBytes));
    std::vector<uint8_t> stored(static_cast<size_t>(LayerBytes));
    for (size_t p = 0; p < layer.size(); ++p) {
      const Rgba& c = layer[p];
      // Fully transparent pixels carry no colour, as painting programs keep
      // them.
      const uint8_t a = Byte(c.a);
      // Tests the rounded alpha, so a faint rim such as 0.001 (0.255 + 0.5, cut to 0) loses its
      // colour too.
      const uint8_t r = a ? Byte(c.r) : 0;
      const uint8_t g = a ? Byte(c.g) : 0;
      const uint8_t b = a ? Byte(c.b) : 0;
      const uint8_t editorPixel[4] = {r, g, b, a};
      const uint8_t storedPixel[4] = {a, r, g, b};
      std::copy(editorPixel, editorPixel + 4, &rgba[p * 4]);
      std::copy(storedPixel, storedPixel + 4, &stored[p * 4]);
    }
    editor::SaveLayer saveLayer;
    saveLayer.name = i == 0 ? "Background" : "Strokes " + std::to_string(i);
    saveLayer.opacity = uint8_t(255 - i * 10);
    saveLayer.blendKey = blendKeys[i % 4];
    // Copied, because the same buffer is moved into painting.rgba below.
    saveLayer.samples = rgba;
    image.layers.push_back(std::move(saveLayer));
    painting.rgba.push_back(std::move(rgba));
    painting.stored.push_back(std::move(stored));
  }
  return painting;
}

int32_t BigEndian(const uint8_t* p) {
  return int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) |
                 (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

}  // namespace

const Painting& ThePainting() {
  static const Painting painting = Paint();
  return painting;
}

const std::vector<uint8_t>& PaintingFile() {
  static const std::vector<uint8_t> file = [] {
    editor::Editor editor(editor::LoadModule());
    editor::SaveOutcome outcome;
    std::vector<uint8_t> bytes =
        editor::SaveImageBytes(editor, ThePainting().image, &outcome);
    if (outcome.result != 0) std::abort();
    return bytes;
  }();
  return file;
}

// Walks chunks made of a 4-byte tag, a 4-byte big-endian length and that many bytes; chunks with
// other tags are stepped over.
std::vector<std::vector<uint8_t>> BlocksOf(const std::vector<uint8_t>& file) {
  std::vector<std::vector<uint8_t>> found;
  size_t at = 24;  // past the header chunk
  while (at + 8 <= file.size()) {
    const int32_t length = BigEndian(&file[at + 4]);
    const bool layer = std::equal(&file[at], &file[at] + 4, "LAYR");
    at += 8;
    // The loop condition guarantees at is no larger than the file size here, so the subtraction
    // cannot wrap.
    if (layer && length >= 0 && size_t(length) <= file.size() - at) {
      found.emplace_back(&file[at], &file[at] + length);
    }
    // A negative length counts as zero, so each round still advances by at least the 8 bytes of
    // tag and length and the loop ends.
    at += size_t(std::max(length, 0));
  }
  return found;
}

const std::vector<std::vector<uint8_t>>& PaintingBlocks() {
  static const std::vector<std::vector<uint8_t>> blocks =
      BlocksOf(PaintingFile());
  return blocks;
}

}  // namespace mirelle::bench
