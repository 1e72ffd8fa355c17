// Sweeps over one valid two-layer file: every prefix of it, the k-th buffer
// request refused for every k, and every byte flipped. Each open ends with
// the right code and message, without a crash, and leaves nothing live.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "editor/OpenSession.h"
#include "host/Protocol.h"
#include "tests/support/MirelleFileBuilder.h"

namespace mirelle::editor {
namespace {

using testing::Bytes;
using testing::ImageXml;
using testing::MirelleFileBuilder;
using testing::PatternPixels;
using testing::Zlib;

// Small enough to open the file once per byte and more; a full canvas is 12 * 9 * 4 = 432 bytes.
constexpr int32_t Width = 12;
constexpr int32_t Height = 9;

// The file: header, description, two LAYR chunks, a thumbnail chunk.
struct SweepFile {
  Bytes layer0 = PatternPixels(Width, Height, 1);
  Bytes layer1 = PatternPixels(5, 4, 2);  // at (3, 2)
  // Members are initialised in the order of their declaration, so the pixels must stand above the
  // streams compressed from them.
  Bytes stream0 = Zlib(layer0);
  Bytes stream1 = Zlib(layer1);
  std::string xml = ImageXml(
      Width, Height,
      {R"(name="Ground" alpha="1")",
       R"(name="Patch" x="3" y="2" width="5" height="4" blendmode="2")"});
  // Offsets just past each chunk, noted while the file is built. The prefix sweep uses them to
  // tell a cut between chunks from one inside a chunk.
  size_t infoEnd = 0;
  size_t layer0End = 0;
  size_t layer1End = 0;
  Bytes bytes;

  SweepFile() {
    MirelleFileBuilder file;
    file.Header().Info(xml);
    infoEnd = file.Size();
    file.Chunk("LAYR", stream0);
    layer0End = file.Size();
    file.Chunk("LAYR", stream1);
    layer1End = file.Size();
    file.Chunk("THMB", Bytes(10, 7));
    bytes = file.Build();
  }

  // The pixels expected for a layer on the full canvas. The patch is placed row by row: its first
  // row starts at byte (2 * 12 + 3) * 4 = 108, each further row 48 bytes on, and 20 bytes are
  // copied each time. Everything around it stays zero.
  Bytes Canvas(int layer) const {
    if (layer == 0) return layer0;
    Bytes canvas(size_t(Width) * Height * 4, 0);
    for (int32_t row = 0; row < 4; ++row) {
      std::memcpy(&canvas[(size_t(2 + row) * Width + 3) * 4],
                  &layer1[size_t(row) * 5 * 4], 5 * 4);
    }
    return canvas;
  }
};

// What a layer looks like when it is described but its chunk lies beyond the end of the prefix.
const Bytes Transparent(size_t(Width) * Height * 4, 0);

class OpenSweepTest : public ::testing::Test {
 protected:
  OpenSweepTest() : editor(LoadModule()) {}

  // Called after each open, failed or not, with a text that names the variation, since a sweep
  // makes far too many to find one by the line alone.
  void ExpectNothingLive(const std::string& what) {
    EXPECT_EQ(editor.LiveBuffers(), 0) << what;
    EXPECT_EQ(editor.LiveHandles(), 0) << what;
    EXPECT_EQ(editor.SuitesHeld(), 0) << what;
    EXPECT_FALSE(editor.LastCallThrew()) << what;
  }

  Editor editor;
  // Const because the sweeps share it; each one opens the bytes as they are or works on a copy.
  const SweepFile file;
};

TEST_F(OpenSweepTest, EveryPrefixOfTheFile) {
  // Both ends are included: the empty file and the whole one.
  for (size_t length = 0; length <= file.bytes.size(); ++length) {
    const std::string what = "prefix of " + std::to_string(length) + " bytes";
    const OpenedImage image = OpenImageBytes(
        editor, Bytes(file.bytes.begin(), file.bytes.begin() + length));
    ExpectNothingLive(what);

    // Complete chunks read so far decide the outcome.
    if (length < 12) {  // not a Mirelle file: the check fails silently
      EXPECT_EQ(image.result, BadFile) << what;
      EXPECT_EQ(image.failedSelector, CheckFile) << what;
      EXPECT_EQ(image.message, "") << what;
      continue;
    }
    // At 24 bytes the header is complete and nothing follows. That opens without error, but with
    // no size and no layers.
    const bool atChunkEnd = length == 24 || length == file.infoEnd ||
                            length == file.layer0End ||
                            length == file.layer1End;
    // Inside the thumbnail's body the skip reaches past the end: no error.
    const bool inThumbnailBody = length >= file.layer1End + 8;
    if (!atChunkEnd && !inThumbnailBody) {
      EXPECT_EQ(image.result, ReadFailed) << what;
      EXPECT_EQ(image.failedSelector, ReadStart) << what;
      EXPECT_EQ(image.message, "") << what;
      continue;
    }
    ASSERT_EQ(image.result, 0) << what << ": " << image.message;
    // Expected even when the file is the bare header, so the profile does not depend on any later
    // chunk.
    EXPECT_EQ(image.iccProfile.size(), 3144u) << what;
    if (length == 24) {
      EXPECT_EQ(image.width, 0) << what;
      EXPECT_TRUE(image.layers.empty()) << what;
      continue;
    }
    // The description alone decides how many layers there are and what they are called; their
    // chunks only supply pixels.
    ASSERT_EQ(image.layers.size(), 2u) << what;
    EXPECT_EQ(image.layers[0].name, "Ground") << what;
    EXPECT_EQ(image.layers[1].name, "Patch") << what;
    EXPECT_EQ(image.layers[0].pixels,
              length >= file.layer0End ? file.Canvas(0) : Transparent)
        << what;
    EXPECT_EQ(image.layers[1].pixels,
              length >= file.layer1End ? file.Canvas(1) : Transparent)
        << what;
  }
}

// How many buffers an expansion asks for: capacities from the block size
// (rounded down to even), doubled, the last one at most the layer's bytes.
int64_t ExpansionAttempts(int64_t blockSize, int64_t layerBytes) {
  // For a block of 101 bytes and a layer of 432 the capacities are 100, 200, 400 and 432, so the
  // answer is 4. The block must have at least 2 bytes: from 0 or 1 the capacity would start at 0,
  // and doubling would never raise it.
  int64_t capacity = 2 * (blockSize / 2);
  int64_t attempts = 1;
  while (capacity < layerBytes) {
    capacity = std::min(capacity * 2, layerBytes);
    ++attempts;
  }
  return attempts;
}

TEST_F(OpenSweepTest, EveryBufferRequestRefusedInTurn) {
  // The requests of one open, in order.
  enum What {
    Profile,
    Text,
    Name0,
    Name1,
    Block0,
    Block1,
    Canvas0,
    Expand0,
    Canvas1,
    Expand1
  };
  // The order has to match the module's exactly, because entry k - 1 tells which request the k-th
  // refusal hits. Both compressed blocks are requested while reading starts, before the first
  // canvas.
  std::vector<What> requests = {Profile, Text,   Name0,  Name1,
                                Block0,  Block1, Canvas0};
  // The number of expansions depends on how far the layer was compressed, so it is computed and
  // not written down.
  for (int64_t i =
           ExpansionAttempts(int64_t(file.stream0.size()), Width * Height * 4);
       i > 0; --i) {
    requests.push_back(Expand0);
  }
  requests.push_back(Canvas1);
  // The patch expands to its own 5 * 4 * 4 = 80 bytes, not to the 432 of the canvas.
  for (int64_t i = ExpansionAttempts(int64_t(file.stream1.size()), 5 * 4 * 4);
       i > 0; --i) {
    requests.push_back(Expand1);
  }

  const int64_t before = editor.BufferRequests();
  const OpenedImage whole = OpenImageBytes(editor, file.bytes);
  ASSERT_EQ(whole.result, 0) << whole.message;
  // An open with nothing refused must make just as many requests as the list has. Otherwise the
  // rounds below would blame the wrong request.
  ASSERT_EQ(editor.BufferRequests() - before, int64_t(requests.size()));

  // Counts from 1, since 0 is what switches refusing off. The extra round at the end refuses a
  // request that is never made and must succeed in full.
  for (size_t k = 1; k <= requests.size() + 1; ++k) {
    const std::string what = "request " + std::to_string(k) + " refused";
    editor.RefuseBufferRequest(int64_t(k));
    const OpenedImage image = OpenImageBytes(editor, file.bytes);
    editor.RefuseBufferRequest(0);
    ExpectNothingLive(what);
    const What refused = k <= requests.size() ? requests[k - 1] : What(-1);

    auto expectFailure = [&](int16_t selector, const char* message) {
      EXPECT_EQ(image.result, ErrorTextSet) << what;
      EXPECT_EQ(image.failedSelector, selector) << what;
      EXPECT_EQ(image.message, message) << what;
    };
    switch (refused) {
      case Text:
        expectFailure(ReadStart, "not enough memory for xml data");
        // The continue moves on to the next k, past the checks for success below; the break in the
        // default case leads to them.
        continue;
      case Block0:
      case Block1:
        expectFailure(ReadStart, "not enough memory for compressed layer data");
        continue;
      case Canvas0:
      case Canvas1:
      case Expand0:
      case Expand1:
        // A sound layer that memory cannot hold fails, as its canvas does.
        expectFailure(ReadLayerContinue, "not enough memory for layer data");
        continue;
      default:
        break;
    }
    // Everything else is optional: the open succeeds without it.
    ASSERT_EQ(image.result, 0) << what << ": " << image.message;
    // A refused optional buffer costs just the item it was meant for: the profile or one name is
    // empty, and all the rest must be complete.
    EXPECT_EQ(image.iccProfile.size(), refused == Profile ? 0u : 3144u) << what;
    ASSERT_EQ(image.layers.size(), 2u) << what;
    EXPECT_EQ(image.layers[0].name, refused == Name0 ? "" : "Ground") << what;
    EXPECT_EQ(image.layers[1].name, refused == Name1 ? "" : "Patch") << what;
    EXPECT_EQ(image.layers[0].pixels, file.Canvas(0)) << what;
    EXPECT_EQ(image.layers[1].pixels, file.Canvas(1)) << what;
  }
}

// The outcome of each flip is not predicted. The sweep requires that the open ends with a known
// code and a known text and leaves nothing behind.
TEST_F(OpenSweepTest, EveryByteFlipped) {
  const std::set<std::string> messages = {
      "",
      "wrong file format",
      "file is a newer version",
      "cannot parse XML",
      "XML root not correct",
      "width or height is zero",
      "not enough memory for xml data",
      "not enough memory for compressed layer data",
      "not enough memory for layer data"};
  const std::set<int16_t> results = {0,       ReadFailed,   -20,
                                     BadFile, ErrorTextSet, OutOfMemory};
  for (size_t at = 0; at < file.bytes.size(); ++at) {
    // The lowest bit, the highest bit and all bits: a byte of 0x10 becomes 0x11, 0x90 and 0xEF.
    for (uint8_t mask : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
      Bytes bytes = file.bytes;
      bytes[at] ^= mask;
      const std::string what =
          "byte " + std::to_string(at) + " ^ " + std::to_string(mask);
      const OpenedImage image = OpenImageBytes(editor, bytes);
      ExpectNothingLive(what);
      EXPECT_TRUE(results.count(image.result)) << what << ": " << image.result;
      EXPECT_TRUE(messages.count(image.message))
          << what << ": " << image.message;
      // Holds both ways: a text comes with ErrorTextSet and no other code, and ErrorTextSet does
      // not come without a text.
      EXPECT_EQ(image.message.empty(), image.result != ErrorTextSet) << what;
    }
  }
}

}  // namespace
}  // namespace mirelle::editor
