// The streaming expansion against the restart rule it replaces: for hand-
// made streams at the boundaries of the growth (a buffer that fills exactly
// where the stream ends or breaks, truncation, trailing bytes, a preset
// dictionary, limits) and for a refusal at every attempt, both must make
// the same requests, answer the same, and leave the same bytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "pixels/OutputGrowth.h"
#include "pixels/PixelBlock.h"
#include "tests/support/Deflate.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/ExpansionRun.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/Noise.h"
#include "tests/support/RestartExpansion.h"
#include "tests/unit/AllocationFailure.h"

namespace mirelle {
namespace {

using testing::BufferFault;
using testing::Bytes;
using testing::Deflate;
using testing::DeflateSettings;
using testing::DirectModuleScope;
using testing::ExpandInSharedRoom;
using testing::ExpansionRun;
using testing::Noise;
using testing::RestartExpandBlock;
using testing::RunExpansion;
using testing::Zlib;

// `length` bytes: `noisy` bytes of noise, then a short repeating pattern
// (matches at several distances).
Bytes Mixed(size_t length, size_t noisy) {
  Bytes out = Noise(std::min(noisy, length));
  for (size_t i = out.size(); i < length; ++i) out.push_back(uint8_t(i % 97));
  return out;
}

// The stream of a raw input of `rawLength` bytes whose length rounded down
// to even is `evenSize`, so that the attempts' capacities are evenSize,
// 2 x evenSize, ...: the noise at the start of the input is searched.
struct TunedStream {
  Bytes raw;
  Bytes stream;
};
TunedStream Tuned(size_t rawLength, size_t evenSize,
                  const std::function<Bytes(const Bytes&)>& makeStream) {
  size_t low = 0;
  size_t high = rawLength;
  while (low < high) {  // the least noise whose stream is long enough
    const size_t middle = (low + high) / 2;
    if (makeStream(Mixed(rawLength, middle)).size() < evenSize) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (size_t noisy = low; noisy < low + 64 && noisy <= rawLength; ++noisy) {
    TunedStream tuned{Mixed(rawLength, noisy), {}};
    tuned.stream = makeStream(tuned.raw);
    if (tuned.stream.size() / 2 * 2 == evenSize) return tuned;
  }
  return {};
}

// Deflate at level 6 with 15 window bits: a whole stream, or the stream so
// far (no last block, no check value).
Bytes Finished(const Bytes& raw) { return Deflate(raw); }
Bytes Flushed(const Bytes& raw) {
  DeflateSettings settings;
  settings.flush = Z_SYNC_FLUSH;
  return Deflate(raw, settings);
}
Bytes Cut(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}
Bytes Append(Bytes bytes, const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}
Bytes Flip(Bytes bytes, size_t at) {
  bytes[at] ^= 0x5A;
  return bytes;
}
// A zlib header claiming a 256-byte window (CINFO 0), check bits redone.
Bytes SmallWindowHeader(Bytes stream) {
  stream[0] = 0x08;
  stream[1] = uint8_t(stream[1] & 0xE0);
  stream[1] = uint8_t(stream[1] + (31 - (stream[0] * 256 + stream[1]) % 31));
  return stream;
}
Bytes WithDictionary(const Bytes& raw) {
  const Bytes dictionary(300, 'd');
  DeflateSettings settings;
  settings.dictionary = &dictionary;
  return Deflate(raw, settings);
}

size_t Requests(const ExpansionRun& run) {
  size_t count = 0;
  for (const auto& event : run.events) count += event.request ? 1 : 0;
  return count;
}

class BlockExpansionTest : public ::testing::Test {
 protected:
  BlockExpansionTest() : editor(editor::LoadModule()), scope(editor) {}
  ~BlockExpansionTest() override { EXPECT_EQ(editor.LiveBuffers(), 0); }

  // Both expansions of `block`, without a fault and with each request in
  // turn refused, granted short, and refused from there on; returns the
  // run without a fault.
  ExpansionRun ExpectSameAsRestart(const std::string& what, const Bytes& block,
                                   int64_t limit) {
    const ExpansionRun plain =
        RunExpansion(editor, scope.host, ExpandBlock, block, limit, {});
    EXPECT_EQ(plain, RunExpansion(editor, scope.host, RestartExpandBlock, block,
                                  limit, {}))
        << what;
    EXPECT_EQ(plain, RunExpansion(editor, scope.host, ExpandInSharedRoom, block,
                                  limit, {}))
        << what << ", in the shared room";
    const int64_t requests = int64_t(Requests(plain));
    for (int64_t k = 1; k <= requests + 1; ++k) {
      for (auto kind : {BufferFault::Refuse, BufferFault::Shrink,
                        BufferFault::RefuseFrom}) {
        const BufferFault fault{kind, k};
        const ExpansionRun streamed =
            RunExpansion(editor, scope.host, ExpandBlock, block, limit, fault);
        EXPECT_EQ(streamed, RunExpansion(editor, scope.host, RestartExpandBlock,
                                         block, limit, fault))
            << what << ", fault " << int(kind) << " at request " << k;
        EXPECT_EQ(streamed, RunExpansion(editor, scope.host, ExpandInSharedRoom,
                                         block, limit, fault))
            << what << ", fault " << int(kind) << " at request " << k
            << ", in the shared room";
        if (k <= requests) {
          EXPECT_TRUE(BufferRefused(streamed.code, nullptr) && !streamed.held)
              << what << ", fault " << int(kind) << " at request " << k;
        }
      }
    }
    return plain;
  }

  editor::Editor editor;
  DirectModuleScope scope;
};

TEST_F(BlockExpansionTest, BoundaryStreamsAnswerAsTheRestartRule) {
  // Capacities 1024, 2048, 4096, ... for every stream tuned to 1024 bytes.
  auto tuned = [](size_t rawLength, auto makeStream) {
    return Tuned(rawLength, 1024, makeStream).stream;
  };
  const Bytes exact = tuned(4096, Finished);
  const Bytes flushedExact = tuned(4096, Flushed);
  const Bytes small = Finished(Mixed(600, 0));
  const Bytes longStream = Finished(Mixed(40000, 3000));
  Bytes badCheck = exact;
  badCheck.back() ^= 1;
  const Bytes repeated = [] {
    Bytes raw = Noise(3000);
    raw.insert(raw.end(), raw.begin(), raw.end());
    return raw;
  }();

  struct Case {
    const char* what;
    Bytes block;
    int64_t limit;
    int16_t code;     // what both answer
    size_t requests;  // buffer requests without a fault
  };
  const Case cases[] = {
      {"fits the first attempt", Append(small, Bytes(900, 0)), 0, Z_OK, 1},
      {"fills exactly where the stream ends", exact, 0, Z_OK, 3},
      {"one byte more than an attempt", tuned(4097, Finished), 0, Z_OK, 4},
      {"one byte less than an attempt", tuned(4095, Finished), 0, Z_OK, 3},
      {"trailing bytes: the block of 2048 bytes fills its second attempt",
       Append(exact, Bytes(2048 - exact.size(), 0x78)), 0, Z_OK, 2},
      {"check value wrong, read with no output space left", badCheck, 0,
       Z_DATA_ERROR, 3},
      {"check value cut off where an attempt fills", Cut(exact, 4), 0,
       Z_DATA_ERROR, 4},
      {"ends after a flush where an attempt fills", flushedExact, 0,
       Z_DATA_ERROR, 4},
      {"invalid block type where an attempt fills",
       Append(flushedExact, Bytes{0x07}), 0, Z_DATA_ERROR, 3},
      {"invalid stored lengths where an attempt fills",
       Append(flushedExact, Bytes{0x00, 0x12, 0x34, 0x00, 0x00}), 0,
       Z_DATA_ERROR, 3},
      {"damaged after several attempts", Flip(longStream, 2000), 0,
       Z_DATA_ERROR, 0},
      {"truncated after several attempts", Cut(longStream, 1000), 0,
       Z_DATA_ERROR, 0},
      {"preset dictionary", WithDictionary(Mixed(5000, 100)), 0, Z_DATA_ERROR,
       1},
      {"256-byte window declared, matches 3000 back across attempts",
       SmallWindowHeader(Finished(repeated)), 0, Z_OK, 0},
      {"window size 2^16 declared", Bytes{0x88, 0x1C, 1, 2, 3, 4}, 0,
       Z_DATA_ERROR, 1},
      {"no zlib header", Bytes{1, 2, 3, 4, 5, 6, 7, 8}, 0, Z_DATA_ERROR, 1},
      {"empty", Bytes{}, 0, Z_DATA_ERROR, 1},
      {"one byte", Bytes{0x78}, 0, Z_DATA_ERROR, 1},
      {"header only", Bytes{0x78, 0x9C}, 0, Z_DATA_ERROR, 1},
      // Limits: the rectangle's need.
      {"limit at the stream's length", exact, 4096, Z_OK, 3},
      {"limit between two capacities", exact, 3000, Z_BUF_ERROR, 3},
      {"limit one byte short", exact, 4095, Z_BUF_ERROR, 3},
      {"limit below the first capacity", exact, 1000, Z_BUF_ERROR, 1},
      {"limit of one byte", exact, 1, Z_BUF_ERROR, 1},
      {"over-long stream stops at the limit", longStream, 10000, Z_BUF_ERROR,
       0},
      {"limit beyond 2^31", longStream, int64_t(1) << 40, Z_OK, 0},
  };
  // Once with the room for the kept bytes that the expansion wishes for,
  // once with the heap refusing it (the block then holds exactly what is
  // kept, and every attempt expands into its own buffer).
  for (bool roomRefused : {false, true}) {
    std::unique_ptr<testing::RefuseNothrowAllocations> refusal;
    if (roomRefused)
      refusal = std::make_unique<testing::RefuseNothrowAllocations>();
    for (const Case& c : cases) {
      const std::string what =
          std::string(c.what) + (roomRefused ? ", room refused" : "");
      const ExpansionRun run = ExpectSameAsRestart(what, c.block, c.limit);
      EXPECT_EQ(run.code, c.code) << what;
      if (c.requests != 0) {
        EXPECT_EQ(Requests(run), c.requests) << what;
      }
    }
    if (refusal) {
      EXPECT_GT(refusal->Refused(), 0);
    }
  }
}

TEST_F(BlockExpansionTest, GrowthMatchesTheRestartRuleAtTheSigned32BitRange) {
  // Capacities that take a gigabyte of output to reach: the rule itself.
  const int64_t big = int64_t(1) << 30;
  const int64_t cases[][2] = {
      {big - 1, 0},
      {big, 0},
      {big + 2, 0},
      {INT32_MAX - 1, 0},
      {INT32_MAX, 0},
      {big, INT64_MAX},
      {big + 2, 3000000000},
      {big + 2, INT32_MAX},
      {big + 2, big + 3},
      {1000, 1500},
      {1000, 999},
      {1000, 2000},
      {1000, 1},
      {1000, -5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextCapacity(c[0], c[1]),
              testing::RestartNextCapacity(c[0], c[1]))
        << c[0] << " limit " << c[1];
  }
}

TEST_F(BlockExpansionTest, KeptBytesAreTheOnlyExtraMemory) {
  // Only the editor's buffers of the rule are live at any time: the bytes
  // kept aside come from the module's heap.
  const Bytes stream = Finished(Mixed(200000, 1000));
  editor.ResetPeakBufferBytes();
  const ExpansionRun run =
      RunExpansion(editor, scope.host, ExpandBlock, stream, 0, {});
  ASSERT_EQ(run.code, Z_OK);
  const int64_t finalCapacity = run.events.back().size;
  EXPECT_EQ(editor.PeakBufferBytes(), finalCapacity);
}

}  // namespace
}  // namespace mirelle
