/*
 * Turns a short byte string into a small layered document and predicts what should survive a save
 * and reopen. Decoding runs the shared visit function over the bytes, and BuildImage then derives
 * sizes, planes, samples and channels from the choices and seeds alone, so equal inputs give equal
 * documents apart from the two identifiers the editor supplies. The remaining functions compute
 * expected sizes, blend keys and pixels from the same recipe or image. Their rounding and order of
 * steps are part of the expectation.
 */
#include "fuzz/support/SaveRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "document/FileFormat.h"
#include "host/Protocol.h"

namespace mirelle::fuzz {
namespace {

// Plain text, the characters the description escapes, control bytes,
// multi-byte UTF-8 and a character reference that the writer keeps as it is.
const char* const namePieces[] = {
    "Layer",
    "a",
    "Z",
    " ",
    "&",
    "<",
    ">",
    "\"",
    "'",
    "\t",
    "\n",
    "\r",
    "\x01",
    "\x7f",
    "\xc3\xbc" /* u-umlaut */,
    "\xe2\x82\xac" /* euro */,
    "\xf0\x9f\x98\x80" /* emoji, a surrogate pair */,
    "&#x41;",
    "&amp;",
    "%d",
    "]]>",
    "  ",
    "0.5",
    "\xff" /* ill-formed */,
};

// The blend table, code by code (host/Protocol.h); codes 5 and 8 are the
// editor's identifiers.
constexpr const uint32_t (&fixedKeys)[BlendCodeCount] = FixedBlendKeys;

// RGB fills four of the nine places, so it comes up more often than the others.
const int16_t modes[9] = {ModeRgb,  ModeRgb, ModeRgb, ModeRgb, ModeGray,
                          ModeCmyk, ModeHsl, ModeHsb, ModeLab};

// Modes not listed, a raw mode from the input included, count as three colour planes.
int ColourPlanes(int16_t mode) {
  switch (mode) {
    case ModeGray:
      return 1;
    case ModeCmyk:
      return 4;
    default:
      return 3;
  }
}

// Each step can be undone (shifted xor, odd multiplier), so different inputs never collide; 0
// stays 0.
uint32_t Mix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// One sample in 0..255 of painted-looking content: flat colour, gradients,
// noise, soft diagonal strokes with transparent gaps.
uint8_t PatternValue(int pattern, uint32_t seed, int32_t x, int32_t y,
                     int plane) {
  switch (pattern) {
    case 0:
      return uint8_t(Mix(seed + uint32_t(plane)));
    case 1:
      return uint8_t(x * int32_t(1 + seed % 7) + y * int32_t(seed % 5) +
                     plane * 40);
    case 2:
      return uint8_t(Mix(seed ^ uint32_t(x * 7919 + y * 104729 + plane)));
    default: {
      // d runs from 0 to 47: the first half fades from 255 down to 25, the second is flat at 60
      // times the plane, which is 0 in plane 0.
      const int32_t d = (x + y + int32_t(seed % 64)) % 48;
      return uint8_t(d < 24 ? 255 - d * 10 : plane * 60);
    }
  }
}

editor::SaveChannel BuildChannel(const ChannelRecipe& c, int32_t width,
                                 int32_t height) {
  editor::SaveChannel channel;
  switch (c.boundsKind) {
    case 2:
      channel.bounds = {0, 0, int32_t(c.rows % uint32_t(height + 1)),
                        int32_t(c.columns % uint32_t(width + 1))};
      break;
    case 3:
      // The top left moves in by 0 to 2 and the bottom right out by 0 to 4. On an image one pixel
      // high, rows = 5 gives top 2 and bottom 1, a negative height.
      channel.bounds = {int32_t(c.rows % 3), int32_t(c.columns % 3),
                        height + int32_t(c.rows % 5),
                        width + int32_t(c.columns % 5)};
      break;
    default:
      channel.bounds = {0, 0, height, width};
      break;
  }
  const int64_t rows = int64_t(channel.bounds.bottom) - channel.bounds.top;
  const int64_t columns = int64_t(channel.bounds.right) - channel.bounds.left;
  // Empty or inverted bounds keep bytes empty; without this test a negative product would become a
  // huge size.
  if (rows > 0 && columns > 0) {
    channel.bytes.resize(size_t(rows * columns));
    for (size_t i = 0; i < channel.bytes.size(); ++i) {
      // Dividing by 7 gives runs of seven equal bytes.
      const uint32_t v = Mix(c.seed * 31 + uint32_t(i / 7));
      // Mostly opaque or clear, some partial values.
      channel.bytes[i] = (v & 3) == 0 ? uint8_t(v >> 8) : (v & 4) ? 255 : 0;
    }
  }
  return channel;
}

// Samples are interleaved, all planes of a pixel together and rows without padding, in the
// machine's own byte order.
std::vector<uint8_t> BuildSamples(const LayerRecipe& l, int32_t width,
                                  int32_t height, int planes, int depth,
                                  int32_t transparencyPlane) {
  const size_t bytesPerSample = size_t(depth / 8);
  std::vector<uint8_t> samples(size_t(width) * size_t(height) * size_t(planes) *
                               bytesPerSample);
  size_t at = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      for (int p = 0; p < planes; ++p) {
        uint8_t v = PatternValue(l.pattern, l.seed, x, y, p);
        // Plane 0 is a colour plane, so 0 can stand for no transparency plane.
        if (transparencyPlane != 0 && p == transparencyPlane &&
            (x / 5 + y / 3) % 4 == 0) {
          v = 0;  // transparent areas
        }
        if (depth == 8) {
          samples[at++] = v;
        } else if (depth == 16) {
          // 16-bit samples run from 0 to 32768, not 65535; 127 rounds to nearest, so 255 gives
          // 32768 and 128 gives 16448.
          const uint16_t wide = uint16_t((uint32_t(v) * 32768 + 127) / 255);
          std::memcpy(&samples[at], &wide, 2);
          at += 2;
        } else {
          const float f = float(v) / 255.0f;
          std::memcpy(&samples[at], &f, 4);
          at += 4;
        }
      }
    }
  }
  return samples;
}

// Channel byte i meets pixel i (the channel covers the whole image).
void ApplyExpected(const editor::SaveChannel& channel,
                   std::vector<uint8_t>* pixels) {
  for (size_t i = 0; i < channel.bytes.size(); ++i) {
    // Byte 0 of each pixel is its alpha. The product is rounded down: 200 under a channel value of
    // 100 becomes 78.
    uint8_t& t = (*pixels)[i * 4];
    t = uint8_t((uint32_t(t) * channel.bytes[i]) / 255);
  }
}

bool WholeImage(const editor::SaveChannel& channel, int32_t width,
                int32_t height) {
  return channel.bounds.top == 0 && channel.bounds.left == 0 &&
         channel.bounds.bottom == height && channel.bounds.right == width;
}

}  // namespace

// This is also the modulus for decoding a piece, so changing the table changes what existing
// inputs mean.
int NamePieceCount() { return int(sizeof namePieces / sizeof namePieces[0]); }

// Input that runs out reads as zeros, not as the defaults of the structs: an empty input has no
// layers, although layerCount defaults to 1.
SaveRecipe DecodeRecipe(const uint8_t* data, size_t size) {
  RecipeReader reader(data, size);
  SaveRecipe recipe;
  Visit(reader, recipe);
  return recipe;
}

// Takes a copy because Visit needs a mutable recipe and resizes layers to layerCount; the two must
// agree or layers are dropped or added.
std::vector<uint8_t> EncodeRecipe(SaveRecipe recipe) {
  RecipeWriter writer;
  Visit(writer, recipe);
  return writer.Bytes();
}

std::string LayerName(const LayerRecipe& layer) {
  std::string name;
  for (int i = 0; i < layer.namePieceCount; ++i) {
    name += namePieces[layer.namePieces[size_t(i)]];
  }
  return name;
}

editor::SaveImage BuildImage(const SaveRecipe& r, editor::Editor& editor) {
  editor::SaveImage image;
  if (r.shape < 3) {
    image.width = 1 + int32_t(r.sizeA % 16);
    image.height = 1 + int32_t(r.sizeB % 16);
  } else if (r.shape < 6) {
    image.width = 1 + int32_t(r.sizeA % 300);
    image.height = 1 + int32_t(r.sizeB % 300);
  } else {
    // The long side is 1601 to 4000 and the short one 1 to 4, so the sample buffers stay small.
    image.width = 1601 + int32_t(r.sizeA % 2400);
    image.height = 1 + int32_t(r.sizeB % 4);
    if (r.shape == 7) std::swap(image.width, image.height);
  }
  image.mode = r.mode == 9 ? int16_t(r.rawMode) : modes[r.mode];
  image.depth = int16_t(r.depth < 2 ? 8 : r.depth == 2 ? 16 : 32);
  const int colours = ColourPlanes(image.mode);
  // Colour planes come first, then transparency, then the extra plane: RGB with both has 5 planes,
  // transparency at index 3 and the extra one at 4.
  image.planes = int16_t(colours + (r.transparency == 1 ? 1 : 0) +
                         (r.extraPlane == 0 ? 1 : 0));
  image.transparencyPlane = r.transparency == 1 ? colours : 0;
  image.useLayerEntries = r.noEntries != 0;
  if (!image.useLayerEntries && r.documentTransparency.present == 0) {
    image.hasDocumentTransparency = true;
    image.documentTransparency =
        BuildChannel(r.documentTransparency, image.width, image.height);
  }
  const uint32_t linearDodge = editor.StringToId(LinearDodgeName);
  const uint32_t blendSubtraction = editor.StringToId(SubtractionName);
  for (const LayerRecipe& l : r.layers) {
    editor::SaveLayer layer;
    layer.name = LayerName(l);
    layer.visible = l.visible == 1;
    layer.opacity = uint8_t(l.opacity);
    if (l.blend < 9) {
      layer.blendKey = l.blend == 5   ? linearDodge
                       : l.blend == 8 ? blendSubtraction
                                      : fixedKeys[l.blend];
    } else {
      // 11 takes customKey as well, but Visit reads that only for 10, so a decoded 11 has key 0.
      layer.blendKey = l.blend == 9 ? FourCharCode("norm") : l.customKey;
    }
    layer.skip = l.skip == 0;
    layer.skipEntry = l.skipEntry == 0;
    layer.samples = BuildSamples(l, image.width, image.height, image.planes,
                                 image.depth, image.transparencyPlane);
    if (l.mask.present == 0) {
      layer.hasMask = true;
      layer.mask = BuildChannel(l.mask, image.width, image.height);
    }
    if (l.transparency.present == 0) {
      layer.hasTransparency = true;
      layer.transparency =
          BuildChannel(l.transparency, image.width, image.height);
    }
    image.layers.push_back(std::move(layer));
  }
  return image;
}

void StoredSize(int32_t width, int32_t height, int32_t* storedWidth,
                int32_t* storedHeight) {
  constexpr int32_t limit = format::MaxStoredSide;
  *storedWidth = width;
  *storedHeight = height;
  if (width > limit || height > limit) {
    // The smaller factor applies to both sides, in single precision and truncated. With a width of
    // twice the limit and a height of 3, f is 0.5 and the height 1.5 becomes 1 before the minimum
    // applies. Other arithmetic could be one pixel off.
    const float fw = float(limit) / float(width);
    const float fh = float(limit) / float(height);
    const float f = fh > fw ? fw : fh;
    *storedWidth = std::max(int32_t(float(width) * f), format::MinStoredSide);
    *storedHeight = std::max(int32_t(float(height) * f), format::MinStoredSide);
  }
}

uint32_t ReopenedBlendKey(uint32_t key, uint32_t linearDodge,
                          uint32_t blendSubtraction) {
  // A key that matches nothing keeps code 0 and so reopens as the first fixed key.
  int code = 0;
  if (key == linearDodge) {
    code = 5;
  } else if (key == blendSubtraction) {
    code = 8;
  } else {
    // 5 and 8 are left out because those codes stand for the editor's identifiers, compared above.
    for (int c : {1, 2, 3, 4, 6, 7}) {
      if (key == fixedKeys[c]) code = c;
    }
  }
  return code == 5   ? linearDodge
         : code == 8 ? blendSubtraction
                     : fixedKeys[code];
}

int32_t EntryCount(const SaveRecipe& recipe) {
  // -1 means one entry per layer. entryList 3 asks for 2 entries: three layers give 2, but two
  // layers give -1, since the list would not be shorter than the layers.
  const int32_t entries = recipe.entryList - 1;
  return entries >= 0 && entries < 4 && entries < recipe.layerCount ? entries
                                                                    : -1;
}

bool HasEntry(const editor::SaveImage& image, int32_t entries, size_t index) {
  return image.useLayerEntries && (entries < 0 || index < size_t(entries));
}

// On false, pixels is left untouched.
bool ExpectedPixels(const editor::SaveImage& image, int32_t entries,
                    size_t index, std::vector<uint8_t>* pixels) {
  if (image.mode != 3 || image.depth != 8) return false;
  const editor::SaveLayer& layer = image.layers[index];
  const editor::SaveChannel* mask = nullptr;
  const editor::SaveChannel* transparency = nullptr;
  // An empty entry list is a document without layer entries.
  const bool noEntries = !image.useLayerEntries || entries == 0;
  // A layer beyond a partial, non-empty list takes neither branch: its own channels are ignored
  // and the document's transparency does not apply.
  if (HasEntry(image, entries, index)) {
    if (layer.hasMask) mask = &layer.mask;
    if (layer.hasTransparency) transparency = &layer.transparency;
  } else if (noEntries && image.hasDocumentTransparency) {
    transparency = &image.documentTransparency;
  }
  for (const editor::SaveChannel* channel : {mask, transparency}) {
    if (channel != nullptr &&
        !WholeImage(*channel, image.width, image.height)) {
      return false;
    }
  }
  const size_t count = size_t(image.width) * size_t(image.height);
  pixels->assign(count * 4, 0);
  for (size_t p = 0; p < count; ++p) {
    const uint8_t* s = &layer.samples[p * size_t(image.planes)];
    uint8_t* out = &(*pixels)[p * 4];
    // Alpha goes first, then the three colours; without a transparency plane the pixel starts
    // opaque.
    out[0] = image.transparencyPlane != 0 ? s[image.transparencyPlane] : 255;
    out[1] = s[0];
    out[2] = s[1];
    out[3] = s[2];
  }
  // The order matters because each step rounds down: alpha 10 with mask 77 and transparency 170
  // gives 3, then 2, but the other way round 6, then 1.
  if (mask != nullptr) ApplyExpected(*mask, pixels);
  if (transparency != nullptr) {
    ApplyExpected(*transparency, pixels);
  }
  return true;
}

}  // namespace mirelle::fuzz
