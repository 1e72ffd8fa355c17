// Every single-byte change of a small file the module itself wrote (two
// layers of 3 x 2 pixels), each opened in turn. Where the byte lies decides
// what must come out: bytes the reader never consults change nothing, a
// damaged pixel block gives a transparent layer, a damaged description a
// clear refusal. Every open leaves nothing live.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/OpenSession.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"
#include "tests/module/SaveImages.h"

namespace mirelle::editor {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t Width = 3;
constexpr int32_t Height = 2;

int32_t BigEndian(const Bytes& bytes, size_t at) {
  return int32_t(uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                 uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3]));
}

// What part of the file a byte belongs to.
enum class Part {
  Magic,         // 0..3
  HeaderLength,  // 4..7, never consulted
  Version,       // 8..11
  HeaderValues,  // 12..23, never consulted
  InfoTag,
  InfoLength,
  InfoText,
  LayerTag,
  LayerLength,
  LayerBody,
};

struct Layout {
  size_t infoText = 32;           // first byte of the description
  size_t layerChunk[2] = {0, 0};  // offsets of the LAYR tags
  size_t end = 0;

  Part PartOf(size_t at, int* layer) const {
    if (at < 4) return Part::Magic;
    if (at < 8) return Part::HeaderLength;
    if (at < 12) return Part::Version;
    if (at < 24) return Part::HeaderValues;
    if (at < 28) return Part::InfoTag;
    if (at < 32) return Part::InfoLength;
    if (at < layerChunk[0]) return Part::InfoText;
    *layer = at < layerChunk[1] ? 0 : 1;
    const size_t into = at - layerChunk[*layer];
    if (into < 4) return Part::LayerTag;
    if (into < 8) return Part::LayerLength;
    return Part::LayerBody;
  }
};

// The sweep opens one file again and again, changing bytes in place
// through the editor's own handle instead of making a file per case.
void PutBytes(EditorHandle file, size_t at, const uint8_t* bytes,
              size_t count) {
#ifdef _WIN32
  SetFilePointer(file, LONG(at), nullptr, FILE_BEGIN);
  DWORD written = 0;
  WriteFile(file, bytes, DWORD(count), &written, nullptr);
  ASSERT_EQ(written, DWORD(count));
#else
  ASSERT_EQ(
      pwrite(int(reinterpret_cast<intptr_t>(file)), bytes, count, off_t(at)),
      ssize_t(count));
#endif
}

// Under Wine and AddressSanitizer an open costs many times more; there the
// changes are the eight one-bit flips, 0x00 and 0xFF. The plain native run
// tries all 255 other values.
std::vector<uint8_t> ChangedValues(uint8_t original) {
  std::vector<uint8_t> values;
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
  std::set<uint8_t> set = {0x00, 0xFF};
  for (int bit = 0; bit < 8; ++bit) set.insert(uint8_t(original ^ (1 << bit)));
  set.erase(original);
  values.assign(set.begin(), set.end());
#else
  for (int v = 0; v < 256; ++v) {
    if (v != original) values.push_back(uint8_t(v));
  }
#endif
  return values;
}

class ByteFlipSweepTest : public ::testing::Test {
 protected:
  ByteFlipSweepTest() : editor(LoadModule()) {
    image = testing::RgbaImage(Width, Height,
                               {testing::RgbaLayer(Width, Height, 40, "A"),
                                testing::RgbaLayer(Width, Height, 90, "B")});
    image.layers[1].opacity = 128;
    image.layers[1].blendKey = FourCharCode("Mltp");
    SaveOutcome outcome;
    file = SaveImageBytes(editor, image, &outcome);
    EXPECT_EQ(outcome.result, 0) << outcome.message;
    layout.layerChunk[0] = 32 + size_t(BigEndian(file, 28));
    layout.layerChunk[1] = layout.layerChunk[0] + 8 +
                           size_t(BigEndian(file, layout.layerChunk[0] + 4));
    layout.end = layout.layerChunk[1] + 8 +
                 size_t(BigEndian(file, layout.layerChunk[1] + 4));
    EXPECT_EQ(layout.end, file.size());
    original = OpenImageBytes(editor, file);
    EXPECT_EQ(original.result, 0) << original.message;
    EXPECT_EQ(original.layers.size(), 2u);
  }

  Editor editor;
  SaveImage image;
  Bytes file;
  Layout layout;
  OpenedImage original;
};

const Bytes Transparent(size_t(Width) * Height * 4, 0);

void ExpectSameLayer(const OpenedLayer& got, const OpenedLayer& want,
                     const std::string& what) {
  EXPECT_EQ(got.name, want.name) << what;
  EXPECT_EQ(got.visible, want.visible) << what;
  EXPECT_EQ(got.opacity, want.opacity) << what;
  EXPECT_EQ(got.blendKey, want.blendKey) << what;
}

TEST_F(ByteFlipSweepTest, EverySingleByteChange) {
  ASSERT_EQ(original.layers.size(), 2u);
  const std::set<std::string> descriptionMessages = {
      "cannot parse XML", "XML root not correct", "width or height is zero",
      "not enough memory for xml data"};
  const std::set<int16_t> structuralResults = {0, ReadFailed, WriteFailed,
                                               OutOfMemory, ErrorTextSet};
  const std::string path = TemporaryPath(".mirl");
  EditorFile changing = EditorFile::CreateForWriting(path);
  ASSERT_TRUE(changing.IsOpen());
  PutBytes(changing.Handle(), 0, file.data(), file.size());
  int64_t opens = 0;
  for (size_t at = 0; at < file.size(); ++at) {
    int layer = -1;
    const Part part = layout.PartOf(at, &layer);
    Bytes bytes = file;
    for (uint8_t value : ChangedValues(file[at])) {
      bytes[at] = value;
      PutBytes(changing.Handle(), at, &value, 1);
      const std::string what =
          "byte " + std::to_string(at) + " = " + std::to_string(value);
      const OpenedImage opened = OpenImage(editor, changing.Handle());
      ++opens;
      ASSERT_FALSE(editor.LastCallThrew()) << what;
      ASSERT_EQ(editor.LiveBuffers(), 0) << what;
      ASSERT_EQ(editor.LiveHandles(), 0) << what;
      ASSERT_EQ(editor.SuitesHeld(), 0) << what;
      EXPECT_EQ(opened.message.empty(), opened.result != ErrorTextSet) << what;

      switch (part) {
        case Part::Magic:
          EXPECT_EQ(opened.result, BadFile) << what;
          EXPECT_EQ(opened.failedSelector, CheckFile) << what;
          EXPECT_EQ(opened.message, "") << what;
          break;
        case Part::Version:
          if (BigEndian(bytes, 8) > 1) {
            EXPECT_EQ(opened.result, ErrorTextSet) << what;
            EXPECT_EQ(opened.failedSelector, CheckFile) << what;
            EXPECT_EQ(opened.message, "file is a newer version") << what;
            break;
          }
          [[fallthrough]];
        case Part::HeaderLength:
        case Part::HeaderValues:
          // Never consulted: the open is the original's.
          ASSERT_EQ(opened.result, 0) << what << ": " << opened.message;
          ASSERT_EQ(opened.layers.size(), 2u) << what;
          for (int i = 0; i < 2; ++i) {
            ExpectSameLayer(opened.layers[size_t(i)],
                            original.layers[size_t(i)], what);
            EXPECT_EQ(opened.layers[size_t(i)].pixels,
                      original.layers[size_t(i)].pixels)
                << what;
          }
          break;
        case Part::InfoTag:
          // An unknown chunk, passed over: no description, so no layers
          // receive the blocks.
          EXPECT_EQ(opened.result, 0) << what << ": " << opened.message;
          EXPECT_EQ(opened.width, 0) << what;
          EXPECT_TRUE(opened.layers.empty()) << what;
          break;
        case Part::InfoLength:
        case Part::LayerLength:
          // The chunk walk loses its step: any clear outcome will do.
          EXPECT_TRUE(structuralResults.count(opened.result))
              << what << ": " << opened.result;
          if (opened.result == ErrorTextSet) {
            EXPECT_TRUE(descriptionMessages.count(opened.message) ||
                        opened.message ==
                            "not enough memory for compressed layer data")
                << what << ": " << opened.message;
          }
          break;
        case Part::InfoText:
          EXPECT_TRUE(opened.result == 0 || opened.result == ErrorTextSet)
              << what << ": " << opened.result;
          if (opened.result == ErrorTextSet) {
            EXPECT_EQ(opened.failedSelector, ReadStart) << what;
            EXPECT_TRUE(descriptionMessages.count(opened.message))
                << what << ": " << opened.message;
          }
          break;
        case Part::LayerTag: {
          // An unknown chunk: the other block goes to the first layer.
          ASSERT_EQ(opened.result, 0) << what << ": " << opened.message;
          ASSERT_EQ(opened.layers.size(), 2u) << what;
          const Bytes& first = original.layers[layer == 0 ? 1 : 0].pixels;
          EXPECT_EQ(opened.layers[0].pixels, first) << what;
          EXPECT_EQ(opened.layers[1].pixels, Transparent) << what;
          break;
        }
        case Part::LayerBody: {
          // zlib's checks catch the change: the layer arrives transparent
          // (or, for a change that leaves the stream's meaning, as it was);
          // the other layer is untouched.
          ASSERT_EQ(opened.result, 0) << what << ": " << opened.message;
          ASSERT_EQ(opened.layers.size(), 2u) << what;
          const Bytes& pixels = opened.layers[size_t(layer)].pixels;
          EXPECT_TRUE(pixels == Transparent ||
                      pixels == original.layers[size_t(layer)].pixels)
              << what;
          EXPECT_EQ(opened.layers[size_t(1 - layer)].pixels,
                    original.layers[size_t(1 - layer)].pixels)
              << what;
          for (int i = 0; i < 2; ++i) {
            ExpectSameLayer(opened.layers[size_t(i)],
                            original.layers[size_t(i)], what);
          }
          break;
        }
      }
    }
    PutBytes(changing.Handle(), at, &file[at], 1);
  }
  changing.Close();
  std::remove(path.c_str());
  const Faults& faults = editor.SeenFaults();
  EXPECT_EQ(faults.foreignDisposals, 0);
  EXPECT_EQ(faults.nullDisposals, 0);
  EXPECT_EQ(faults.releasesUnheld, 0);
  RecordProperty("opens", std::to_string(opens));
}

}  // namespace
}  // namespace mirelle::editor
