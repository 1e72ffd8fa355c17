// The fuzz_expansion input: a fixed head of choices (how the block is made
// from the payload, the growth limit, the editor's refusal, a small canvas
// and layer rectangle), then the payload. The same visit function encodes
// seeds and decodes inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/RecipeIo.h"

namespace mirelle::fuzz {

enum BlockForm : int {
  RawBlock = 0,       // the payload is the block
  FinishedBlock = 1,  // a whole zlib stream of the payload
  FlushedBlock = 2,   // the stream so far after a sync flush: no end
  BlockForms = 3,
};

enum LimitKind : int {
  NoLimit = 0,
  Limit16 = 1,  // limit: a 16-bit number
  Limit32 = 2,  // a signed 32-bit number (may be negative)
  Limit40 = 3,  // limit << 8: beyond the 32-bit range
  LimitKinds = 4,
};

struct ExpansionRecipe {
  int form = FinishedBlock;
  int level = 6;  // of FinishedBlock and FlushedBlock
  int limitKind = NoLimit;
  uint32_t limit = 0;
  int fault = 0;  // the kinds of testing::BufferFault
  uint32_t faultAt = 0;
  uint32_t flipAt = 0;  // 0: none; else the byte at flipAt - 1 of the block
  uint32_t flipMask = 0;
  uint32_t cut = 0;       // bytes cut from the end of the block
  uint32_t trailing = 0;  // bytes appended to it
  uint32_t canvasWidth = 0;
  uint32_t canvasHeight = 0;
  uint32_t layerX = 0;  // -8 to 247
  uint32_t layerY = 0;
  uint32_t layerWidth = 0;
  uint32_t layerHeight = 0;
  std::vector<uint8_t> payload;
};

template <typename Io>
void Visit(Io& io, ExpansionRecipe& r) {
  io.Choice(r.form, BlockForms);
  io.Choice(r.level, 10);
  io.Choice(r.limitKind, LimitKinds);
  io.Number(r.limit, 4);
  io.Choice(r.fault, 5);
  io.Number(r.faultAt, 1);
  io.Number(r.flipAt, 2);
  io.Number(r.flipMask, 1);
  io.Number(r.cut, 2);
  io.Number(r.trailing, 1);
  io.Number(r.canvasWidth, 1);
  io.Number(r.canvasHeight, 1);
  io.Number(r.layerX, 1);
  io.Number(r.layerY, 1);
  io.Number(r.layerWidth, 1);
  io.Number(r.layerHeight, 1);
}

constexpr size_t ExpansionHeadBytes = 20;

inline ExpansionRecipe DecodeExpansion(const uint8_t* data, size_t size) {
  ExpansionRecipe recipe;
  RecipeReader reader(data, size);
  Visit(reader, recipe);
  if (size > ExpansionHeadBytes) {
    recipe.payload.assign(data + ExpansionHeadBytes, data + size);
  }
  return recipe;
}

inline std::vector<uint8_t> EncodeExpansion(ExpansionRecipe recipe) {
  RecipeWriter writer;
  Visit(writer, recipe);
  std::vector<uint8_t> bytes = writer.Bytes();
  bytes.insert(bytes.end(), recipe.payload.begin(), recipe.payload.end());
  return bytes;
}

}  // namespace mirelle::fuzz
