// Builds Mirelle files byte by byte for tests: big-endian integers, chunks
// with true or false lengths, zlib bodies, small descriptions.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::testing {

using Bytes = std::vector<uint8_t>;

// A zlib stream of `raw` (compress2 at `level`).
inline Bytes Zlib(const Bytes& raw, int level = 6) {
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
  out.resize(size);
  return out;
}

// Appends four bytes, e.g. one pixel (push_back: GCC 12 warns falsely about
// inserting short initializer lists).
inline void AppendFour(Bytes& out, uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
  out.push_back(a);
  out.push_back(r);
  out.push_back(g);
  out.push_back(b);
}

// `width` x `height` pixels of 4 bytes: transparency, red, green, blue.
inline Bytes SolidPixels(int32_t width, int32_t height, uint8_t a, uint8_t r,
                         uint8_t g, uint8_t b) {
  Bytes out;
  out.reserve(size_t(width) * size_t(height) * 4);
  for (int64_t i = 0; i < int64_t(width) * height; ++i) {
    AppendFour(out, a, r, g, b);
  }
  return out;
}

// Pixels whose bytes tell where they are: (255, column, row, seed).
inline Bytes PatternPixels(int32_t width, int32_t height, uint8_t seed) {
  Bytes out;
  out.reserve(size_t(width) * size_t(height) * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      AppendFour(out, 255, uint8_t(x), uint8_t(y), seed);
    }
  }
  return out;
}

class MirelleFileBuilder {
 public:
  MirelleFileBuilder& Int32(int32_t value) {
    const uint32_t v = uint32_t(value);
    AppendFour(m_bytes, uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8),
               uint8_t(v));
    return *this;
  }
  MirelleFileBuilder& Tag(const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(tag[i]));
    return *this;
  }
  MirelleFileBuilder& Raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  MirelleFileBuilder& Raw(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
  }

  // The 24-byte header chunk: "KNVS", length, version, width, height, 1.
  MirelleFileBuilder& Header(int32_t version = 1, int32_t length = 16,
                             int32_t width = 0, int32_t height = 0) {
    return Tag("KNVS")
        .Int32(length)
        .Int32(version)
        .Int32(width)
        .Int32(height)
        .Int32(1);
  }
  // A chunk whose length field is the body's size.
  MirelleFileBuilder& Chunk(const char (&tag)[5], const Bytes& body) {
    return Tag(tag).Int32(int32_t(body.size())).Raw(body);
  }
  // A chunk whose length field says `length`, whatever the body holds.
  MirelleFileBuilder& ChunkClaiming(const char (&tag)[5], int32_t length,
                                    const Bytes& body = {}) {
    return Tag(tag).Int32(length).Raw(body);
  }
  MirelleFileBuilder& Info(const std::string& xml) {
    return Chunk("INFO", Bytes(xml.begin(), xml.end()));
  }
  // A LAYR chunk holding the zlib stream of `pixels`.
  MirelleFileBuilder& Layer(const Bytes& pixels) {
    return Chunk("LAYR", Zlib(pixels));
  }

  size_t Size() const { return m_bytes.size(); }
  const Bytes& Build() const { return m_bytes; }

 private:
  Bytes m_bytes;
};

// <image width=".." height=".."><layers>(one <layer .../>
// each)</layers></image>
inline std::string ImageXml(int32_t width, int32_t height,
                            const std::vector<std::string>& layerAttributes) {
  std::string xml = "<image width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) +
                    "\" selectedLayerIndex=\"0\">\n    <layers>\n";
  for (const std::string& attributes : layerAttributes) {
    xml += "        <layer " + attributes + " />\n";
  }
  xml += "    </layers>\n</image>\n";
  return xml;
}

// `layers` layers of 1 x 1 pixel, named "l", without a blend mode, on a
// canvas of width x height: a few bytes a layer, whatever the canvas.
inline Bytes TinyLayersFile(int32_t width, int32_t height, int layers) {
  std::vector<std::string> attributes(size_t(layers),
                                      R"(name="l" width="1" height="1")");
  MirelleFileBuilder file;
  file.Header(1, 16, width, height).Info(ImageXml(width, height, attributes));
  for (int i = 0; i < layers; ++i) file.Layer(Bytes{255, 1, 2, 3});
  return file.Build();
}

}  // namespace mirelle::testing
