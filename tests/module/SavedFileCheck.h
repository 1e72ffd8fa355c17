// An independent reader of saved files for the save tests: its own chunk
// walk, TinyXML for the description and zlib's uncompress for the blocks,
// sharing no code with the module.
#pragma once

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirelle::testing {

// Decodes a saved file held in memory and checks it against its own description, handing back the
// inflated layers. ReadSavedFile walks the bytes front to back with a running offset: the fixed
// header, the INFO text, then the LAYR blocks, which are paired with the described layers by order
// alone. Each chunk length is compared with the bytes left before it is used. Results are stored
// along the way and layers are appended, so pass a fresh CheckedFile and don't rely on its
// contents after a failure.
struct CheckedLayer {
  std::string name;
  std::string visible;
  std::string alpha;
  std::string blendmode;
  std::vector<uint8_t> pixels;  // uncompressed, width x height x 4
};

struct CheckedFile {
  int32_t headerWidth = 0;
  int32_t headerHeight = 0;
  int32_t width = 0;  // from the description
  int32_t height = 0;
  std::string description;
  std::vector<CheckedLayer> layers;
};

// The caller must have checked that four bytes exist at `at`. Bytes are widened to unsigned before
// shifting, so a high top byte can't disturb the sign: 0, 0, 1, 2 gives 258, and four 0xFF bytes
// give -1, which is why lengths are tested for being negative.
inline int32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                 uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]));
}

// Reads `bytes` as a file this module writes: header chunk, one INFO chunk,
// then one LAYR chunk per described layer, each block inflating to exactly
// width x height x 4 bytes. Fails with what was wrong.
inline ::testing::AssertionResult ReadSavedFile(
    const std::vector<uint8_t>& bytes, CheckedFile& out) {
  using ::testing::AssertionFailure;
  // 24 bytes of header plus the INFO tag and length, so the fixed offsets read below, up to byte
  // 31, are in range.
  if (bytes.size() < 32)
    return AssertionFailure() << "file of " << bytes.size() << " bytes";
  if (std::string(bytes.begin(), bytes.begin() + 4) != "KNVS" ||
      BigEndian32(bytes, 4) != 16 || BigEndian32(bytes, 8) != 1 ||
      BigEndian32(bytes, 20) != 1) {
    return AssertionFailure() << "header chunk is not KNVS, 16, 1, w, h, 1";
  }
  out.headerWidth = BigEndian32(bytes, 12);
  out.headerHeight = BigEndian32(bytes, 16);
  if (std::string(bytes.begin() + 24, bytes.begin() + 28) != "INFO") {
    return AssertionFailure() << "no INFO chunk after the header";
  }
  const int32_t n = BigEndian32(bytes, 28);
  if (n < 0 || size_t(n) > bytes.size() - 32)
    return AssertionFailure() << "INFO length " << n;
  out.description.assign(bytes.begin() + 32, bytes.begin() + 32 + n);
  // The parser gets a C string and would stop at a zero byte, leaving whatever follows it
  // unnoticed.
  if (out.description.find('\0') != std::string::npos) {
    return AssertionFailure() << "description holds a zero byte";
  }

  TiXmlDocument xml;
  xml.Parse(out.description.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (xml.Error()) return AssertionFailure() << "description does not parse";
  const TiXmlElement* image = xml.RootElement();
  if (image == nullptr || image->ValueStr() != "image" ||
      image->QueryIntAttribute("width", &out.width) != TIXML_SUCCESS ||
      image->QueryIntAttribute("height", &out.height) != TIXML_SUCCESS) {
    return AssertionFailure() << "no image element with width and height";
  }
  if (out.width != out.headerWidth || out.height != out.headerHeight) {
    return AssertionFailure()
           << "header says " << out.headerWidth << "x" << out.headerHeight
           << ", description " << out.width << "x" << out.height;
  }
  const TiXmlElement* layers = image->FirstChildElement("layers");
  if (layers == nullptr) return AssertionFailure() << "no layers element";
  // Any child element counts as a layer, whatever its tag; its position decides which LAYR block
  // it gets.
  for (const TiXmlElement* e = layers->FirstChildElement(); e != nullptr;
       e = e->NextSiblingElement()) {
    CheckedLayer layer;
    const char* attributes[] = {"name", "visible", "alpha", "blendmode"};
    std::string* fields[] = {&layer.name, &layer.visible, &layer.alpha,
                             &layer.blendmode};
    for (int i = 0; i < 4; ++i) {
      const char* value = e->Attribute(attributes[i]);
      if (value == nullptr)
        return AssertionFailure() << "layer without " << attributes[i];
      *fields[i] = value;
    }
    out.layers.push_back(layer);
  }

  const uLongf expected = uLongf(out.width) * uLongf(out.height) * 4;
  size_t at = 32 + size_t(n);
  for (CheckedLayer& layer : out.layers) {
    // The subtraction can't wrap: the length checks keep `at` from passing the end of the file.
    if (bytes.size() - at < 8 ||
        std::string(bytes.begin() + at, bytes.begin() + at + 4) != "LAYR") {
      return AssertionFailure() << "missing LAYR chunk for " << layer.name;
    }
    const int32_t m = BigEndian32(bytes, at + 4);
    if (m < 0 || size_t(m) > bytes.size() - at - 8)
      return AssertionFailure() << "LAYR length " << m;
    // The spare byte lets a block that is one byte too long show its real size: with 48 bytes
    // expected, 49 are reported as 49. Longer blocks end in a zlib error.
    layer.pixels.resize(expected + 1);
    uLongf produced = uLongf(layer.pixels.size());
    const int z = uncompress(layer.pixels.data(), &produced,
                             bytes.data() + at + 8, uLong(m));
    if (z != Z_OK || produced != expected) {
      return AssertionFailure()
             << "block of " << layer.name << ": zlib " << z << ", " << produced
             << " bytes for " << expected;
    }
    layer.pixels.resize(expected);
    at += 8 + size_t(m);
  }
  // Catches blocks beyond the described layers as well as stray trailing bytes.
  if (at != bytes.size())
    return AssertionFailure()
           << (bytes.size() - at) << " bytes after the last chunk";
  return ::testing::AssertionSuccess();
}

}  // namespace mirelle::testing
