// The check of one fuzz_expansion input, shared by the fuzz target and the
// test that replays its seeds in every build (the Windows one included,
// where libFuzzer does not run): the block expansion against the restart
// rule, the layer placement against its reference, and the growth rule at
// the input's capacity and limit.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/Editor.h"
#include "fuzz/support/ExpansionRecipe.h"
#include "pixels/OutputGrowth.h"
#include "pixels/PixelBlock.h"
#include "tests/support/Deflate.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/ExpansionRun.h"
#include "tests/support/RestartExpansion.h"

namespace mirelle::fuzz {
namespace expansion {

using testing::BufferFault;
using testing::ExpansionRun;

inline std::vector<uint8_t> MakeBlock(const ExpansionRecipe& r) {
  testing::DeflateSettings settings;
  settings.level = r.level;
  settings.flush = r.form == FinishedBlock ? Z_FINISH : Z_SYNC_FLUSH;
  std::vector<uint8_t> block =
      r.form == RawBlock ? r.payload : testing::Deflate(r.payload, settings);
  if (r.flipAt != 0 && !block.empty()) {
    block[(r.flipAt - 1) % block.size()] ^= uint8_t(r.flipMask | 1);
  }
  block.resize(block.size() - std::min<size_t>(r.cut, block.size()));
  block.insert(block.end(), r.trailing, uint8_t(r.flipMask));
  return block;
}

inline int64_t Limit(const ExpansionRecipe& r) {
  switch (r.limitKind) {
    case Limit16:
      return r.limit & 0xFFFF;
    case Limit32:
      return int32_t(r.limit);
    case Limit40:
      return int64_t(r.limit) << 8;
    default:
      return 0;
  }
}

inline BufferFault Fault(const ExpansionRecipe& r) {
  BufferFault fault;
  fault.kind = BufferFault::Kind(r.fault);
  // Requests 1 to 32; a limit of up to 16 KiB in steps of 64 bytes.
  fault.at = fault.kind == BufferFault::Limit ? 1 + int64_t(r.faultAt) * 64
                                              : 1 + int64_t(r.faultAt % 32);
  if (fault.kind == BufferFault::None) fault.at = 0;
  return fault;
}

// "" when the runs agree, else what differs.
inline std::string Difference(const ExpansionRun& streamed,
                              const ExpansionRun& reference, const char* what) {
  if (streamed == reference) return "";
  char text[512];
  std::snprintf(
      text, sizeof text,
      "%s differs: code %d / %d, length %d / %d, %zu / %zu buffer events, "
      "buffer %s / %s (%zu / %zu bytes), message \"%s\" / \"%s\", %lld / "
      "%lld live",
      what, streamed.code, reference.code, streamed.length, reference.length,
      streamed.events.size(), reference.events.size(),
      streamed.held ? "held" : "none", reference.held ? "held" : "none",
      streamed.contents.size(), reference.contents.size(),
      streamed.message.c_str(), reference.message.c_str(),
      (long long)streamed.liveAfter, (long long)reference.liveAfter);
  return text;
}

}  // namespace expansion

// "" when the input's expansion, placement and growth agree with the
// restart rule and nothing stays live; else the first difference.
inline std::string CheckExpansionInput(const uint8_t* data, size_t size) {
  using namespace expansion;
  const ExpansionRecipe recipe = DecodeExpansion(data, size);
  const std::vector<uint8_t> block = MakeBlock(recipe);
  const BufferFault fault = Fault(recipe);

  editor::Editor editor(editor::LoadModule());
  testing::DirectModuleScope scope(editor);
  // The editor refuses what it cannot hold, as a real one does.
  editor.SetBufferLimit(int64_t(64) << 20);

  const int64_t limit = Limit(recipe);
  std::string difference = Difference(
      testing::RunExpansion(editor, scope.host, ExpandBlock, block, limit,
                            fault),
      testing::RunExpansion(editor, scope.host, testing::RestartExpandBlock,
                            block, limit, fault),
      "expansion");
  if (!difference.empty()) return difference;
  difference = Difference(
      testing::RunExpansion(editor, scope.host, testing::ExpandInSharedRoom,
                            block, limit, fault),
      testing::RunExpansion(editor, scope.host, testing::RestartExpandBlock,
                            block, limit, fault),
      "expansion in the room earlier inputs left");
  if (!difference.empty()) return difference;

  LayerRecord layer;
  layer.block = const_cast<uint8_t*>(block.data());
  layer.blockSize = int32_t(block.size());
  layer.x = int32_t(recipe.layerX) - 8;
  layer.y = int32_t(recipe.layerY) - 8;
  layer.width = int32_t(recipe.layerWidth % 41);
  layer.height = int32_t(recipe.layerHeight % 41);
  const int32_t width = int32_t(recipe.canvasWidth % 33);
  const int32_t height = int32_t(recipe.canvasHeight % 33);
  difference = Difference(
      testing::RunPlacement(editor, scope.host, ExpandLayerToCanvas, layer,
                            width, height, fault),
      testing::RunPlacement(editor, scope.host, testing::ReferenceLayerCanvas,
                            layer, width, height, fault),
      "placement");
  if (!difference.empty()) return difference;

  // The rule at the 32-bit range: capacities near 2^30 and 2^31 take a
  // gigabyte of output to reach.
  const int64_t capacity =
      int64_t(recipe.limit & 0x7FFFFFFF) | int64_t(recipe.faultAt & 1) << 30;
  const int64_t growthLimit = Limit(recipe) * 3;
  if (NextCapacity(capacity, growthLimit) !=
      testing::RestartNextCapacity(capacity, growthLimit)) {
    return "growth from " + std::to_string(capacity) + " with limit " +
           std::to_string(growthLimit) + " differs";
  }
  if (editor.LiveBuffers() != 0) {
    return std::to_string(editor.LiveBuffers()) + " buffers live";
  }
  return "";
}

}  // namespace mirelle::fuzz
