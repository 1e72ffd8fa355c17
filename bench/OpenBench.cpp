// The open sequence (ReadStart, then every layer through ReadLayerFinish,
// ReadFinish) of four documents (the painting, noise layers, small layers
// on a large canvas, one large layer) against one uncompress per layer into a
// buffer of the exact size; for the painting also the capacity-growth rule as
// the module first ran it, restarting zlib after every doubling, on plain
// buffers.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/OpenDocuments.h"
#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"
#include "pixels/PixelBlock.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle::bench {
namespace {

// Room for the document's largest layer, and the bytes of all its layers.
std::vector<uint8_t> LargestLayerRoom(const OpenDocument& document) {
  const int64_t largest =
      *std::max_element(document.layerBytes.begin(), document.layerBytes.end());
  return std::vector<uint8_t>(static_cast<size_t>(largest));
}
int64_t AllLayerBytes(const OpenDocument& document) {
  int64_t bytes = 0;
  for (int64_t layer : document.layerBytes) bytes += layer;
  return bytes;
}

// The module's rule: start at the block's length (even, at least 64 bytes),
// double after each Z_BUF_ERROR, never beyond the bytes the layer needs;
// every attempt in a fresh buffer.
int GrowthRuleExpand(const std::vector<uint8_t>& block, int64_t layerBytes) {
  int64_t capacity = std::max<int64_t>(2 * (int64_t(block.size()) / 2), 64);
  for (;;) {
    void* buffer = std::malloc(size_t(capacity));
    uLongf produced = uLongf(capacity);
    const int code = uncompress(static_cast<Bytef*>(buffer), &produced,
                                block.data(), uLong(block.size()));
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    if (code != Z_BUF_ERROR || capacity >= layerBytes) return code;
    capacity = std::min(capacity * 2, std::max(layerBytes, capacity));
  }
}

template <int Kind>
void OpenSequence(benchmark::State& state) {
  const OpenDocument& document = DocumentOf(Kind);
  const std::string path = editor::TemporaryPath(".mirl");
  editor::WriteWholeFile(path, document.file);
  editor::Editor editor(editor::LoadModule());
  const auto exchange = [](const HostCallBlock& block) {
    benchmark::DoNotOptimize(block.pixelData);
  };
  for (auto _ : state) {
    if (!OpenByHand(editor, path, exchange)) {
      state.SkipWithError("a request failed");
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * AllLayerBytes(document));
}
BENCHMARK(OpenSequence<PaintingKind>)
    ->Name("Open/Sequence")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenSequence<NoiseKind>)
    ->Name("Open/NoiseSequence")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenSequence<SmallLayersKind>)
    ->Name("Open/SmallLayersSequence")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(OpenSequence<LargeLayerKind>)
    ->Name("Open/LargeLayerSequence")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void GrowthRule(benchmark::State& state) {
  const auto& blocks = PaintingBlocks();
  int attempts = 0;
  for (auto _ : state) {
    for (const std::vector<uint8_t>& block : blocks) {
      if (GrowthRuleExpand(block, LayerBytes) != Z_OK) {
        state.SkipWithError("a block did not expand");
      }
    }
  }
  // Attempts per layer, for the record.
  for (const std::vector<uint8_t>& block : blocks) {
    int64_t capacity = std::max<int64_t>(2 * (int64_t(block.size()) / 2), 64);
    ++attempts;
    while (capacity < LayerBytes) {
      capacity = std::min(capacity * 2, LayerBytes);
      ++attempts;
    }
  }
  state.counters["attempts_per_layer"] =
      double(attempts) / double(blocks.size());
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(GrowthRule)
    ->Name("Open/GrowthRule")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The module's expansion alone: every block through ExpandBlock with its
// layer's bytes as the limit, buffers from our editor.
template <int Kind>
void ExpandBlocks(benchmark::State& state) {
  const OpenDocument& document = DocumentOf(Kind);
  editor::Editor editor(editor::LoadModule());
  testing::DirectModuleScope scope(editor);
  const int64_t bytes = AllLayerBytes(document);
  for (auto _ : state) {
    for (size_t i = 0; i < document.blocks.size(); ++i) {
      const std::vector<uint8_t>& block = document.blocks[i];
      void* expanded = nullptr;
      int32_t length = 0;
      if (ExpandBlock(scope.Suites(), block.data(), int32_t(block.size()),
                      &expanded, &length, document.layerBytes[i]) != 0) {
        state.SkipWithError("a block did not expand");
      }
      benchmark::DoNotOptimize(expanded);
      scope.Suites().DisposeBuffer(expanded);
    }
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(ExpandBlocks<PaintingKind>)
    ->Name("Open/ExpandBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExpandBlocks<NoiseKind>)
    ->Name("Open/NoiseExpandBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExpandBlocks<SmallLayersKind>)
    ->Name("Open/SmallLayersExpandBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(ExpandBlocks<LargeLayerKind>)
    ->Name("Open/LargeLayerExpandBlocks")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One uncompress of layer `i` into `out`, given exactly the layer's size.
void UncompressLayer(benchmark::State& state, const OpenDocument& document,
                     size_t i, std::vector<uint8_t>& out) {
  const std::vector<uint8_t>& block = document.blocks[i];
  uLongf produced = uLongf(document.layerBytes[i]);
  if (uncompress(out.data(), &produced, block.data(), uLong(block.size())) !=
      Z_OK) {
    state.SkipWithError("a block did not expand");
  }
}

template <int Kind>
void UncompressExact(benchmark::State& state) {
  const OpenDocument& document = DocumentOf(Kind);
  std::vector<uint8_t> out = LargestLayerRoom(document);
  for (auto _ : state) {
    for (size_t i = 0; i < document.blocks.size(); ++i) {
      UncompressLayer(state, document, i, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * AllLayerBytes(document));
}
BENCHMARK(UncompressExact<PaintingKind>)
    ->Name("Open/UncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExact<NoiseKind>)
    ->Name("Open/NoiseUncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExact<SmallLayersKind>)
    ->Name("Open/SmallLayersUncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExact<LargeLayerKind>)
    ->Name("Open/LargeLayerUncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The least work an open can do: one exact uncompress per layer and its
// canvas, every byte of which written once (zeros where the layer does not
// lie, its rows copied where it does). The open hands the editor a canvas
// of the whole image for every layer, however small.
template <int Kind>
void UncompressExactOntoCanvas(benchmark::State& state) {
  const OpenDocument& document = DocumentOf(Kind);
  std::vector<uint8_t> out = LargestLayerRoom(document);
  const size_t stride = size_t(document.canvasWidth) * 4;
  std::vector<uint8_t> canvas(stride * size_t(document.canvasHeight));
  for (auto _ : state) {
    for (size_t i = 0; i < document.blocks.size(); ++i) {
      UncompressLayer(state, document, i, out);
      const LayerRect& r = document.rects[i];
      const size_t rowBytes = size_t(r.width) * 4;
      size_t at = 0;
      for (int32_t row = 0; row < r.height; ++row) {
        const size_t start = size_t(r.y + row) * stride + size_t(r.x) * 4;
        std::memset(&canvas[at], 0, start - at);
        std::memcpy(&canvas[start], &out[size_t(row) * rowBytes], rowBytes);
        at = start + rowBytes;
      }
      std::memset(&canvas[at], 0, canvas.size() - at);
      benchmark::DoNotOptimize(canvas.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * AllLayerBytes(document));
}
BENCHMARK(UncompressExactOntoCanvas<PaintingKind>)
    ->Name("Open/UncompressExactOntoCanvas")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExactOntoCanvas<NoiseKind>)
    ->Name("Open/NoiseUncompressExactOntoCanvas")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExactOntoCanvas<SmallLayersKind>)
    ->Name("Open/SmallLayersUncompressExactOntoCanvas")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(UncompressExactOntoCanvas<LargeLayerKind>)
    ->Name("Open/LargeLayerUncompressExactOntoCanvas")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace mirelle::bench
