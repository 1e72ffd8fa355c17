// The expansion's one-call inflate against zlib over streams made bit by
// bit: it takes a stream only where zlib reads the same bytes, and the
// expansion and the placement answer as the restart rule whichever path
// serves them, including where libdeflate alone would have succeeded and
// zlib fails.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "pixels/PixelBlock.h"
#include "pixels/WholeInflate.h"
#include "tests/support/CraftedStreams.h"
#include "tests/support/Deflate.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/ExpansionRun.h"
#include "tests/support/Noise.h"
#include "tests/support/RestartExpansion.h"
#include "tests/support/StockLibdeflate.h"

namespace mirelle {
namespace {

using testing::BufferFault;
using testing::CraftedStream;
using testing::ExpansionRun;

using Bytes = std::vector<uint8_t>;

// Capacity for each output buffer below, 1048576 bytes. The largest input in these tests, about
// 320000 bytes, fits well inside, so a failed reading there isn't caused by lack of space.
constexpr size_t Room = 1 << 20;

// One decoder's answer in a form that can be compared. When `done` is false `bytes` is empty, so
// partial output from a failed call never reaches a comparison.
struct Reading {
  bool done = false;
  Bytes bytes;
};

Reading Zlib(const Bytes& stream) {
  Reading r;
  r.bytes.resize(Room);
  // Passed in as the capacity and overwritten by uncompress with the count produced, so it has to
  // be set before the call.
  uLongf produced = Room;
  r.done = uncompress(r.bytes.data(), &produced, stream.data(),
                      uLong(stream.size())) == Z_OK;
  r.bytes.resize(r.done ? produced : 0);
  return r;
}

// The stock libdeflate without the stricter rules under test. Passing `&produced` matters: with a
// null pointer there, libdeflate reports a short output unless the stream fills the whole buffer
// exactly.
Reading Lenient(const Bytes& stream) {
  Reading r;
  r.bytes.resize(Room);
  size_t produced = 0;
  libdeflate_decompressor* d = stock_libdeflate_alloc_decompressor();
  size_t consumed = 0;
  r.done = stock_libdeflate_zlib_decompress_ex(d, stream.data(), stream.size(),
                                               r.bytes.data(), Room, &consumed,
                                               &produced) == LIBDEFLATE_SUCCESS;
  stock_libdeflate_free_decompressor(d);
  r.bytes.resize(r.done ? produced : 0);
  return r;
}

// Folds every result other than Done into `done == false`, so Refused and NoRoom look alike here.
// The tests that care which one it is call InflateWhole directly.
Reading Whole(const Bytes& stream) {
  Reading r;
  r.bytes.resize(Room);
  size_t produced = 0;
  r.done = InflateWhole(stream.data(), stream.size(), r.bytes.data(), Room,
                        &produced) == WholeInflate::Done;
  r.bytes.resize(r.done ? produced : 0);
  return r;
}

// What the two libdeflate-based readers should answer for one stream. A row of {true, false} marks
// a stream that libdeflate accepts and the one-call inflate must still turn down.
struct Expected {
  bool lenientReads;  // the stock libdeflate succeeds
  bool fastPath;      // the one-call inflate takes it
};

// Per crafted stream (tests/support/CraftedStreams.h, which says whether
// zlib reads it). One-code incomplete codes that zlib reads are left to
// zlib too: zlib's deflate never writes them.
const std::map<std::string, Expected>& Expectations() {
  static const std::map<std::string, Expected> table = {
      {"fixed-length-285", {true, true}},
      {"fixed-length-286", {true, false}},
      {"fixed-length-287", {true, false}},
      {"fixed-distance-29", {true, true}},
      {"fixed-distance-30", {true, false}},
      {"fixed-distance-31", {true, false}},
      {"distance-too-far-back", {false, false}},
      {"dynamic-286-literal-codes", {true, true}},
      {"dynamic-287-literal-codes", {true, false}},
      {"dynamic-288-literal-codes", {true, false}},
      {"dynamic-31-distance-codes", {true, false}},
      {"dynamic-30-distance-codes", {true, true}},
      {"length-repeat-past-the-end", {true, false}},
      {"one-distance-code-read-as-0", {true, false}},
      {"one-distance-code-read-as-1", {true, false}},
      {"no-distance-code-no-match", {true, true}},
      {"no-distance-code-with-match", {true, false}},
      {"one-literal-code-read-as-1", {true, false}},
      {"one-literal-code-read-as-0", {true, false}},
      {"over-full-literal-code", {false, false}},
      {"incomplete-literal-code", {false, false}},
      {"stored-lengths-disagree", {false, false}},
      {"stored-longer-than-input", {false, false}},
      {"stored-then-empty-stored", {true, true}},
      {"wrong-check-value", {false, false}},
      {"cut-before-the-check", {false, false}},
      {"trailing-bytes", {true, true}},
      {"preset-dictionary", {false, false}},
      {"window-of-64-KiB", {false, false}},
  };
  return table;
}

TEST(WholeInflateTest, TakesAStreamOnlyWhereZlibReadsTheSameBytes) {
  const std::vector<CraftedStream> streams = testing::CraftedStreams();
  // Together with the lookup by name in the loop, this makes a crafted stream added without a row
  // in the table fail.
  EXPECT_EQ(streams.size(), Expectations().size());
  for (const CraftedStream& c : streams) {
    SCOPED_TRACE(c.name);
    // Has to stop the test here, since `at` below throws for a name that has no row.
    ASSERT_EQ(Expectations().count(c.name), 1u);
    const Expected expected = Expectations().at(c.name);
    const Reading zlib = Zlib(c.stream);
    const Reading lenient = Lenient(c.stream);
    const Reading whole = Whole(c.stream);
    EXPECT_EQ(zlib.done, c.zlibReads);
    EXPECT_EQ(lenient.done, expected.lenientReads);
    EXPECT_EQ(whole.done, expected.fastPath);
    // The rule runs one way only: whatever the one-call inflate takes, zlib must read to the same
    // bytes. The reverse isn't demanded, because a refused stream can still go to zlib.
    if (whole.done) {
      EXPECT_TRUE(zlib.done);
      EXPECT_EQ(whole.bytes, zlib.bytes);
    }
    // Compared only where both succeed, since one may accept what the other refuses and a failed
    // reading carries no bytes.
    if (zlib.done && lenient.done) {
      EXPECT_EQ(lenient.bytes, zlib.bytes);
    }
  }
}

TEST(WholeInflateTest, TakesWhatZlibsDeflateWritesAtEveryLevel) {
  // Noise, runs and a repeating pattern: stored, fixed and dynamic blocks.
  Bytes raw = testing::Noise(70000);
  raw.insert(raw.end(), 50000, 0);
  // `%` and `/` bind tighter than `^`, so i = 1000 gives 247 ^ 1 = 246. The second term changes
  // every 997 bytes, which keeps breaking up the 251-byte period. It reaches 200 at most, so the
  // cast to a byte loses nothing.
  for (size_t i = 0; i < 200000; ++i) raw.push_back(uint8_t(i % 251 ^ i / 997));
  for (int level = 0; level <= 9; ++level) {
    // Level 0 writes stored blocks whatever the strategy. At the other levels Z_FIXED rules out
    // dynamic codes, Z_HUFFMAN_ONLY writes no matches, and Z_RLE only matches at distance one.
    for (int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
      testing::DeflateSettings settings;
      settings.level = level;
      settings.strategy = strategy;
      const Bytes stream = testing::Deflate(raw, settings);
      const Reading whole = Whole(stream);
      EXPECT_TRUE(whole.done) << "level " << level << ", strategy " << strategy;
      EXPECT_EQ(whole.bytes, raw)
          << "level " << level << ", strategy " << strategy;
    }
  }
}

TEST(WholeInflateTest, SpaceShortOfTheBytesIsNoAnswer) {
  const Bytes raw(5000, 'q');
  const Bytes stream = testing::ZlibWrap(
      [&] {
        testing::DeflateBits bits;
        testing::PutStored(bits, raw, true);
        return bits.Bytes();
      }(),
      raw);
  // Holds all 5000 bytes throughout; the first two calls merely state a capacity of 4999, one byte
  // short.
  Bytes out(raw.size());
  size_t produced = 0;
  EXPECT_EQ(InflateWhole(stream.data(), stream.size(), out.data(),
                         raw.size() - 1, &produced),
            WholeInflate::NoRoom);
  EXPECT_FALSE(UncompressWhole(stream.data(), stream.size(), out.data(),
                               raw.size() - 1, &produced));
  ASSERT_EQ(InflateWhole(stream.data(), stream.size(), out.data(), raw.size(),
                         &produced),
            WholeInflate::Done);
  EXPECT_EQ(produced, raw.size());
  EXPECT_EQ(out, raw);
  // Cleared so that UncompressWhole can't pass on the bytes InflateWhole left behind.
  out.assign(out.size(), 0);
  ASSERT_TRUE(UncompressWhole(stream.data(), stream.size(), out.data(),
                              raw.size(), &produced));
  EXPECT_EQ(produced, raw.size());
  EXPECT_EQ(out, raw);
}

TEST(WholeInflateTest, NoStreamOrTooShortAStreamIsNoAnswer) {
  // No bytes at all (as an empty block comes: no pointer), and fewer than a
  // header and a check value.
  uint8_t out[16] = {};
  size_t produced = 0;
  EXPECT_EQ(InflateWhole(nullptr, 0, out, sizeof out, &produced),
            WholeInflate::Refused);
  // A complete stream that holds no data. Each shorter prefix must be refused, while the full
  // length is Done with zero bytes: an empty result is an answer, not a refusal.
  const Bytes stream = testing::Deflate(Bytes{});
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    EXPECT_EQ(InflateWhole(stream.data(), cut, out, sizeof out, &produced),
              WholeInflate::Refused)
        << cut;
  }
  EXPECT_EQ(
      InflateWhole(stream.data(), stream.size(), out, sizeof out, &produced),
      WholeInflate::Done);
  EXPECT_EQ(produced, 0u);
}

class CraftedExpansionTest : public ::testing::Test {
 protected:
  CraftedExpansionTest() : editor(editor::LoadModule()), scope(editor) {}
  // This body runs before the members are destroyed, so the buffers are counted while the editor
  // and the scope still exist. It also catches buffers left over after a refused request.
  ~CraftedExpansionTest() override { EXPECT_EQ(editor.LiveBuffers(), 0); }

  // Must stay declared before `scope`, which is constructed from it and has to be destroyed first.
  editor::Editor editor;
  testing::DirectModuleScope scope;
};

TEST_F(CraftedExpansionTest, BothPathsAnswerAsTheRestartRule) {
  for (const CraftedStream& c : testing::CraftedStreams()) {
    // Each stream meets 4 limits and 7 values of k, 28 combinations, and each of those is run
    // three times: the reference once, then the two paths compared with it.
    for (int64_t limit : {int64_t(0), int64_t(259), int64_t(4), int64_t(1)}) {
      for (int64_t k = 0; k <= 6; ++k) {
        // k = 0 is the run without a fault; 1 to 6 each ask for a refusal with that number. All
        // three runs get the same fault, so they must also agree on how they fail.
        const BufferFault fault{
            k == 0 ? BufferFault::None : BufferFault::Refuse, k};
        const std::string what = c.name + ", limit " + std::to_string(limit) +
                                 ", refusal " + std::to_string(k);
        const ExpansionRun reference =
            RunExpansion(editor, scope.host, testing::RestartExpandBlock,
                         c.stream, limit, fault);
        EXPECT_EQ(RunExpansion(editor, scope.host, ExpandBlock, c.stream, limit,
                               fault),
                  reference)
            << what;
        EXPECT_EQ(RunExpansion(editor, scope.host, testing::ExpandInSharedRoom,
                               c.stream, limit, fault),
                  reference)
            << what << ", shared scratch";
      }
    }
  }
}

TEST_F(CraftedExpansionTest, PlacementsAnswerAsTheReference) {
  // The 4 or 259 bytes of most streams as 1 x 1 pixel rows and more: on the
  // canvas's corner (the canvas is the scratch), inside it, and off it.
  struct Place {
    int32_t x, y, width, height, canvasWidth, canvasHeight;
  };
  // {-1, 0, 2, 2, 3, 3} starts one column left of the canvas, and {1, 0, 3, 8, 3, 8} covers
  // columns 1 to 3 of a canvas that ends at column 2. The 7500-pixel row asks for far more than
  // 259 bytes.
  const Place places[] = {
      {0, 0, 1, 1, 1, 1},   {0, 0, 1, 1, 3, 2},       {1, 1, 1, 1, 3, 3},
      {0, 0, 2, 32, 2, 40}, {2, 3, 2, 32, 5, 40},     {-1, 0, 2, 2, 3, 3},
      {1, 0, 3, 8, 3, 8},   {0, 0, 7500, 1, 8000, 2},
  };
  for (const CraftedStream& c : testing::CraftedStreams()) {
    for (const Place& p : places) {
      LayerRecord layer;
      // The layer borrows the stream's storage without copying it. The cast only satisfies the
      // field's type: a write through `block` would change what later runs read.
      layer.block = const_cast<uint8_t*>(c.stream.data());
      layer.blockSize = int32_t(c.stream.size());
      layer.x = p.x;
      layer.y = p.y;
      layer.width = p.width;
      layer.height = p.height;
      for (int64_t k = 0; k <= 4; ++k) {
        const BufferFault fault{
            k == 0 ? BufferFault::None : BufferFault::Refuse, k};
        // The two runs are arguments of one assertion, so their order isn't fixed and neither may
        // rely on what the other leaves in the editor.
        EXPECT_EQ(
            RunPlacement(editor, scope.host, ExpandLayerToCanvas, layer,
                         p.canvasWidth, p.canvasHeight, fault),
            RunPlacement(editor, scope.host, testing::ReferenceLayerCanvas,
                         layer, p.canvasWidth, p.canvasHeight, fault))
            << c.name << " at " << p.x << "," << p.y << " " << p.width << "x"
            << p.height << " on " << p.canvasWidth << "x" << p.canvasHeight
            << ", refusal " << k;
      }
    }
  }
}

}  // namespace
}  // namespace mirelle
