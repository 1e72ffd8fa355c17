// What our editor takes at pixelExchange: the module's own layout in one
// copy, any other layout sample by sample, and only the part of the area
// that lies inside the image.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "editor/Editor.h"
#include "editor/ExchangedPixels.h"

namespace mirelle::editor {
namespace {

void IgnoreCall(int16_t, HostCallBlock*, intptr_t*, int16_t*) {}

using Bytes = std::vector<uint8_t>;

struct Area {
  int32_t top, left, bottom, right;
};

// A 2 x 2 image handed over as red, green, blue, transparency (editor planes
// 0, 1, 2, 3), rows padded to 12 bytes; pixel p's samples are 10p + 1..4.
struct ExchangeCase {
  const char* what;
  Area area;
  Bytes expected;  // transparency, red, green, blue per pixel
};

TEST(ExchangedPixels, OtherLayoutsAreTakenSampleBySampleInsideTheImage) {
  const ExchangeCase cases[] = {
      {"the whole image",
       {0, 0, 2, 2},
       {4, 1, 2, 3, 14, 11, 12, 13, 24, 21, 22, 23, 34, 31, 32, 33}},
      {"an area reaching past the top left: its inside part",
       {-1, -1, 1, 1},
       {4, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an area far left of the image: nothing",
       {0, INT32_MIN, 2, -1},
       Bytes(16, 0)},
      {"an area far below the image: nothing",
       {INT32_MAX - 1, 0, INT32_MAX, 2},
       Bytes(16, 0)},
  };
  Editor editor(&IgnoreCall);
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The buffer holds the area's pixels that lie inside the image, at the
    // offsets the area gives them.
    Bytes data(64, 0xEE);
    const int32_t rowBytes = 12;
    for (int32_t row = 0; row < 2; ++row) {
      for (int32_t col = 0; col < 2; ++col) {
        const int64_t at = (int64_t(row) - c.area.top) * rowBytes +
                           (int64_t(col) - c.area.left) * 4;
        if (at < 0 || at + 4 > int64_t(data.size())) continue;
        for (int k = 0; k < 4; ++k) {
          data[size_t(at + k)] = uint8_t(10 * (row * 2 + col) + k + 1);
        }
      }
    }
    HostCallBlock& block = editor.Block();
    block.pixelData = data.data();
    block.rect32Top = c.area.top;
    block.rect32Left = c.area.left;
    block.rect32Bottom = c.area.bottom;
    block.rect32Right = c.area.right;
    block.loPlane = 0;
    block.hiPlane = 3;
    block.colBytes = 4;
    block.rowBytes = rowBytes;
    block.planeBytes = 1;
    for (int16_t k = 0; k < 4; ++k) block.planeMap[k] = k;
    ASSERT_FALSE(IsKeptLayout(editor, block, 2, 2));
    Bytes pixels(16, 0x55);
    TakeExchangedPixels(editor, block, 2, 2, pixels.data());
    EXPECT_EQ(pixels, c.expected);
  }
}

TEST(ExchangedPixels, TheModulesOwnLayoutIsOneCopy) {
  Editor editor(&IgnoreCall);
  const void* table = nullptr;
  ASSERT_EQ(editor.Block().suiteAccess->acquireSuite(
                "Velder Buffer Suite for Plug-ins", 1, &table),
            0);
  const auto& buffers = *static_cast<const BufferSuite*>(table);
  int32_t size = 16;
  void* data = buffers.allocateBuffer(&size, 16);
  ASSERT_NE(data, nullptr);
  for (int i = 0; i < 16; ++i) static_cast<uint8_t*>(data)[i] = uint8_t(i);
  HostCallBlock& block = editor.Block();
  block.pixelData = data;
  block.rect32Top = block.rect32Left = 0;
  block.rect32Bottom = block.rect32Right = 2;
  block.loPlane = 0;
  block.hiPlane = 3;
  block.colBytes = 4;
  block.rowBytes = 8;
  block.planeBytes = 1;
  const int16_t kept[4] = {3, 0, 1, 2};
  for (int k = 0; k < 4; ++k) block.planeMap[k] = kept[k];
  EXPECT_TRUE(IsKeptLayout(editor, block, 2, 2));
  Bytes pixels(16, 0x55);
  TakeExchangedPixels(editor, block, 2, 2, pixels.data());
  EXPECT_EQ(pixels, Bytes(static_cast<uint8_t*>(data),
                          static_cast<uint8_t*>(data) + 16));
  buffers.disposeBuffer(&data);
}

}  // namespace
}  // namespace mirelle::editor
