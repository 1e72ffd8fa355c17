// Downscaling: the 16.16 coordinate table, and the resampling call through
// the editor with its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editor/Editor.h"
#include "pixels/Downscale.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle {
namespace {

using testing::DirectModuleScope;
using Bytes = std::vector<uint8_t>;

// Checks downscaling in two halves. The table tests call FillCoordinateTable without an editor and
// compare its entries, which number source pixels from 1 in 16.16 fixed point. The fixture tests
// call DownscalePixels through an editor whose onResamplePixels hook does the resampling: it
// inspects the maps and the table it receives, then either copies the named pixels or reports
// failure.
std::vector<ResampleCoordinate> Table(int32_t sw, int32_t sh, int32_t tw,
                                      int32_t th) {
  // Entries lie row by row, tw to a row, so target pixel (r, c) is entry r * tw + c.
  std::vector<ResampleCoordinate> table(size_t(tw) * size_t(th));
  FillCoordinateTable(table.data(), sw, sh, tw, th);
  return table;
}

// 1.0 in 16.16: the pixel number sits in the upper 16 bits, the fraction in the lower.
constexpr int32_t One = 65536;

TEST(CoordinateTableTest, NamesTheFirstSourcePixelOfEachShare) {
  struct Case {
    int32_t sw, sh, tw, th;
    int32_t row, column;              // target pixel
    int32_t sourceRow, sourceColumn;  // counted from 1
  };
  // Target index i starts at source index i * source / target, truncated, and the entry adds 1.
  // From 5000 to 1600 columns, the last one gives 1599 * 5000 / 1600 = 4996, hence 4997 and not
  // 5000: the entry names the first pixel of the share, not its last.
  const Case cases[] = {
      {3200, 2400, 1600, 1200, 0, 0, 1, 1},
      {3200, 2400, 1600, 1200, 0, 1, 1, 3},
      {3200, 2400, 1600, 1200, 1, 0, 3, 1},
      {3200, 2400, 1600, 1200, 1199, 1599, 2399, 3199},
      {2000, 1000, 1600, 800, 799, 1599, 999, 1999},
      {2249, 100, 1599, 71, 70, 1598, 99, 2248},
      {5000, 1, 1600, 1, 0, 1599, 1, 4997},
      {7, 5, 7, 5, 4, 6, 5, 7},  // the same size names every pixel itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th
                 << " at " << c.row << "," << c.column);
    const auto table = Table(c.sw, c.sh, c.tw, c.th);
    const ResampleCoordinate& e = table[size_t(c.row) * c.tw + c.column];
    EXPECT_EQ(e.sourceRow, c.sourceRow * One);
    EXPECT_EQ(e.sourceColumn, c.sourceColumn * One);
  }
}

TEST(CoordinateTableTest, FollowsTheSharePatternOfRowsAndColumns) {
  const auto table = Table(2000, 1000, 1600, 800);
  // Five source pixels go to four target pixels. Indices 0, 1.25, 2.5, 3.75 and 5 truncate to 0,
  // 1, 2, 3 and 5, or 1, 2, 3, 4 and 6 counted from 1, so source pixels 5 and 10 are not named.
  // Rows have the same ratio.
  const int32_t expected[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(table[size_t(i)].sourceColumn, expected[i] * One) << i;
    EXPECT_EQ(table[size_t(i) * 1600].sourceRow, expected[i] * One) << i;
  }
}

TEST(CoordinateTableTest, NeverNamesAPixelBeyondTheSource) {
  // 32767 is the largest side whose number still fits a signed 16.16 value: 32767 * 65536 =
  // 2147418112, just below 2^31.
  const int32_t sizes[][4] = {
      {3200, 2400, 1600, 1200}, {1601, 1601, 1600, 1600}, {9999, 17, 1600, 2},
      {1700, 2, 1600, 1},       {32767, 3, 1600, 1},      {4, 3000, 2, 1600}};
  for (const auto& s : sizes) {
    const auto table = Table(s[0], s[1], s[2], s[3]);
    int32_t previousRow = 0;
    for (int32_t r = 0; r < s[3]; ++r) {
      const ResampleCoordinate* row = &table[size_t(r) * s[2]];
      EXPECT_GE(row->sourceRow, previousRow);
      previousRow = row->sourceRow;
      for (int32_t c = 0; c < s[2]; ++c) {
        ASSERT_EQ(row[c].sourceRow, row->sourceRow);  // one row per target row
        ASSERT_EQ(row[c].sourceRow % One, 0);
        ASSERT_EQ(row[c].sourceColumn % One, 0);
        ASSERT_GE(row[c].sourceColumn, One);
        ASSERT_LE(row[c].sourceColumn, s[0] * One);
        if (c > 0) {
          // No target here is wider than its source, so neighbouring columns lie at least one
          // source pixel apart and none may repeat.
          ASSERT_GT(row[c].sourceColumn, row[c - 1].sourceColumn);
        }
      }
      ASSERT_GE(row->sourceRow, One);
      ASSERT_LE(row->sourceRow, s[1] * One);
    }
  }
}

class DownscaleTest : public ::testing::Test {
 protected:
  DownscaleTest() : editor(editor::LoadModule()), scope(editor) {}
  // Holds every test of this fixture to releasing its buffers. The destructor body runs before the
  // members are destroyed, so the editor can still be asked.
  ~DownscaleTest() override { EXPECT_EQ(editor.LiveBuffers(), 0); }

  // Source pixels that tell where they are: (row, column, row >> 8, 7).
  Bytes Source(int32_t w, int32_t h) {
    Bytes out;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // The column takes two bytes because the widths pass 255: column 298 is stored as 42 and
        // 1. The row keeps its low byte only, enough for the 40 rows used.
        out.insert(out.end(), {uint8_t(y), uint8_t(x), uint8_t(x >> 8), 7});
      }
    }
    return out;
  }

  editor::Editor editor;
  DirectModuleScope scope;
};

TEST_F(DownscaleTest, TheEditorResamplesTheNamedPixels) {
  const int32_t sw = 300, sh = 40, tw = 160, th = 21;
  Bytes source = Source(sw, sh);
  int calls = 0;
  editor.onResamplePixels = [&](const PixelMap* s, PixelMap* t, Rect16* area,
                                const ResampleCoordinate* table,
                                int32_t method) -> int16_t {
    ++calls;
    EXPECT_EQ(method, 1);
    // The area must be the target map's own field, not a copy of it.
    EXPECT_EQ(area, &t->area);
    EXPECT_EQ(s->data, source.data());
    EXPECT_EQ(s->area.top, 0);
    EXPECT_EQ(s->area.left, 0);
    EXPECT_EQ(s->area.bottom, sh);
    EXPECT_EQ(s->area.right, sw);
    EXPECT_EQ(s->rowBytes, sw * 4);
    EXPECT_EQ(s->colBytes, 4);
    EXPECT_EQ(s->planes, 4);
    EXPECT_EQ(t->area.bottom, th);
    EXPECT_EQ(t->area.right, tw);
    EXPECT_EQ(t->rowBytes, tw * 4);
    EXPECT_EQ(editor.BufferSize(t->data), tw * th * 4);
    // An entry is two numbers of four bytes, so the table takes 160 * 21 * 8 = 26880 bytes. The
    // size also shows that the table lives in an editor buffer.
    EXPECT_EQ(editor.BufferSize(table), tw * th * 8);
    // The source is the caller's buffer, not one of the editor's: check the
    // table against the source size here, then sample.
    for (int32_t i = 0; i < tw * th; ++i) {
      EXPECT_LE(table[i].sourceRow >> 16, sh);
      EXPECT_LE(table[i].sourceColumn >> 16, sw);
    }
    auto* to = static_cast<uint8_t*>(t->data);
    for (int32_t r = 0; r < th; ++r) {
      for (int32_t c = 0; c < tw; ++c) {
        const ResampleCoordinate& e = table[r * tw + c];
        // The shift drops the fraction, and subtracting 1 turns the pixel number into an index.
        // For target (20, 159) the entry says row 39 and column 299, so the copy starts at byte
        // (38 * 300 + 298) * 4 = 46792.
        std::memcpy(to + (r * tw + c) * 4,
                    source.data() + (((e.sourceRow >> 16) - 1) * sw +
                                     (e.sourceColumn >> 16) - 1) *
                                        4,
                    4);
      }
    }
    return 0;
  };
  uint8_t* target =
      DownscalePixels(scope.Suites(), editor.Block().resampleService,
                      source.data(), sw, sh, tw, th);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(calls, 1);
  for (int32_t r = 0; r < th; ++r) {
    for (int32_t c = 0; c < tw; ++c) {
      // Worked out from the sizes alone, so a wrong table cannot confirm itself: target (20, 159)
      // must show row 20 * 40 / 21 = 38 and column 159 * 300 / 160 = 298.
      const int32_t y = r * sh / th, x = c * sw / tw;
      const uint8_t* p = target + (r * tw + c) * 4;
      ASSERT_EQ(p[0], uint8_t(y));
      ASSERT_EQ(p[1], uint8_t(x));
      ASSERT_EQ(p[2], uint8_t(x >> 8));
    }
  }
  // The returned pixels belong to the caller. After this the fixture's final count also proves
  // that the coordinate table was released.
  scope.Suites().DisposeBuffer(target);
  EXPECT_EQ(scope.TakeMessage(), "");
}

TEST_F(DownscaleTest, FailuresGiveNoPixelsAndReleaseEverything) {
  struct Case {
    const char* what;
    std::function<void(editor::Editor&)> arrange;
    int32_t sourceWidth;
    bool resampleCalled;
  };
  // Buffer requests count from the moment a case is arranged: the first is for the target pixels,
  // the second for the table. Resampling is reached only when the service and both full buffers
  // are there. The last case is refused because 32767 is the largest 16-bit side.
  const Case cases[] = {
      {"no resample service",
       [](editor::Editor& e) { e.Block().resampleService = nullptr; }, 20,
       false},
      {"resampling fails", [](editor::Editor&) {}, 20, true},
      {"no target buffer", [](editor::Editor& e) { e.RefuseBufferRequest(1); },
       20, false},
      {"no table buffer", [](editor::Editor& e) { e.RefuseBufferRequest(2); },
       20, false},
      {"table granted smaller",
       [](editor::Editor& e) { e.ShrinkBufferRequest(2); }, 20, false},
      {"a side the 16-bit areas cannot describe", [](editor::Editor&) {}, 32768,
       false},
  };
  // Kept because the first case clears the pointer in the block; each round puts it back, or the
  // later cases would all stop at the missing service.
  ResampleService* service = editor.Block().resampleService;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool called = false;
    // Set anew in each round because it captures that round's called by reference, which is gone
    // once the round ends.
    editor.onResamplePixels = [&](const PixelMap*, PixelMap*, Rect16*,
                                  const ResampleCoordinate*,
                                  int32_t) -> int16_t {
      called = true;
      return -1;
    };
    c.arrange(editor);
    Bytes source(size_t(c.sourceWidth) * 2 * 4, 1);
    EXPECT_EQ(DownscalePixels(scope.Suites(), editor.Block().resampleService,
                              source.data(), c.sourceWidth, 2, 10, 1),
              nullptr);
    EXPECT_EQ(called, c.resampleCalled);
    // Checked per case: when the table request fails, the target buffer has already been granted
    // and must go back.
    EXPECT_EQ(editor.LiveBuffers(), 0);
    // These failures are silent: the null result is the only sign the caller gets.
    EXPECT_EQ(scope.TakeMessage(), "");
    editor.Block().resampleService = service;
  }
}

}  // namespace
}  // namespace mirelle
