// fuzz_expansion: the block expansion against the restart rule it
// replaced (tests/support/RestartExpansion.h), differentially. The input
// (ExpansionRecipe) makes a block from its payload, picks a growth limit
// and a refusal of the editor's; both expansions must make the same buffer
// requests and releases, answer the same code and length and leave the
// same bytes. The same block placed as a layer on a small canvas must give
// the same requests, canvas and message as the reference placement, which
// fails the layer when an expansion buffer is refused. The growth rule
// itself is compared at capacities and limits of the whole 32-bit range.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/Editor.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/ExpansionRecipe.h"
#include "pixels/OutputGrowth.h"
#include "pixels/PixelBlock.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/ExpansionRun.h"
#include "tests/support/RestartExpansion.h"

using namespace mirelle;
using testing::BufferFault;
using testing::ExpansionRun;

namespace {

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw, int level,
                             int flush) {
  z_stream stream{};
  if (deflateInit(&stream, level) != Z_OK) return {};
  std::vector<uint8_t> out(deflateBound(&stream, uLong(raw.size())) + 64);
  stream.next_in = const_cast<Bytef*>(raw.data());
  stream.avail_in = uInt(raw.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, flush);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::vector<uint8_t> MakeBlock(const fuzz::ExpansionRecipe& r) {
  std::vector<uint8_t> block =
      r.form == fuzz::RawBlock
          ? r.payload
          : Deflate(r.payload, r.level,
                    r.form == fuzz::FinishedBlock ? Z_FINISH : Z_SYNC_FLUSH);
  if (r.flipAt != 0 && !block.empty()) {
    block[(r.flipAt - 1) % block.size()] ^= uint8_t(r.flipMask | 1);
  }
  block.resize(block.size() - std::min<size_t>(r.cut, block.size()));
  block.insert(block.end(), r.trailing, uint8_t(r.flipMask));
  return block;
}

int64_t Limit(const fuzz::ExpansionRecipe& r) {
  switch (r.limitKind) {
    case fuzz::Limit16:
      return r.limit & 0xFFFF;
    case fuzz::Limit32:
      return int32_t(r.limit);
    case fuzz::Limit40:
      return int64_t(r.limit) << 8;
    default:
      return 0;
  }
}

BufferFault Fault(const fuzz::ExpansionRecipe& r) {
  BufferFault fault;
  fault.kind = BufferFault::Kind(r.fault);
  // Requests 1 to 32; a limit of up to 16 KiB in steps of 64 bytes.
  fault.at = fault.kind == BufferFault::Limit ? 1 + int64_t(r.faultAt) * 64
                                              : 1 + int64_t(r.faultAt % 32);
  if (fault.kind == BufferFault::None) fault.at = 0;
  return fault;
}

void CheckSame(const ExpansionRun& streamed, const ExpansionRun& reference,
               const char* what) {
  if (streamed == reference) return;
  fuzz::Fail(
      "%s differs: code %d / %d, length %d / %d, %zu / %zu buffer events, "
      "buffer %s / %s (%zu / %zu bytes), message \"%s\" / \"%s\", %lld / "
      "%lld live",
      what, streamed.code, reference.code, streamed.length, reference.length,
      streamed.events.size(), reference.events.size(),
      streamed.held ? "held" : "none", reference.held ? "held" : "none",
      streamed.contents.size(), reference.contents.size(),
      streamed.message.c_str(), reference.message.c_str(),
      (long long)streamed.liveAfter, (long long)reference.liveAfter);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ExpansionRecipe recipe = fuzz::DecodeExpansion(data, size);
  const std::vector<uint8_t> block = MakeBlock(recipe);
  const BufferFault fault = Fault(recipe);

  editor::Editor editor(editor::LoadModule());
  testing::DirectModuleScope scope(editor);
  // The editor refuses what it cannot hold, as a real one does.
  editor.SetBufferLimit(int64_t(64) << 20);

  const int64_t limit = Limit(recipe);
  CheckSame(
      testing::RunExpansion(editor, scope.host, ExpandBlock, block, limit,
                            fault),
      testing::RunExpansion(editor, scope.host, testing::RestartExpandBlock,
                            block, limit, fault),
      "expansion");

  LayerRecord layer;
  layer.block = const_cast<uint8_t*>(block.data());
  layer.blockSize = int32_t(block.size());
  layer.x = int32_t(recipe.layerX) - 8;
  layer.y = int32_t(recipe.layerY) - 8;
  layer.width = int32_t(recipe.layerWidth % 41);
  layer.height = int32_t(recipe.layerHeight % 41);
  const int32_t width = int32_t(recipe.canvasWidth % 33);
  const int32_t height = int32_t(recipe.canvasHeight % 33);
  CheckSame(
      testing::RunPlacement(editor, scope.host, ExpandLayerToCanvas, layer,
                            width, height, fault),
      testing::RunPlacement(editor, scope.host, testing::ReferenceLayerCanvas,
                            layer, width, height, fault),
      "placement");

  // The rule at the 32-bit range: capacities near 2^30 and 2^31 take a
  // gigabyte of output to reach.
  const int64_t capacity =
      int64_t(recipe.limit & 0x7FFFFFFF) | int64_t(recipe.faultAt & 1) << 30;
  const int64_t growthLimit = Limit(recipe) * 3;
  FUZZ_CHECK(NextCapacity(capacity, growthLimit) ==
                 testing::RestartNextCapacity(capacity, growthLimit),
             "growth from %lld with limit %lld differs", (long long)capacity,
             (long long)growthLimit);
  FUZZ_CHECK(editor.LiveBuffers() == 0, "%lld buffers live",
             (long long)editor.LiveBuffers());
  return 0;
}
