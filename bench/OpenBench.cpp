// The open sequence of the painting's file (ReadStart, then every layer
// through ReadLayerFinish, ReadFinish) against the same capacity-growth rule
// run directly with zlib on plain buffers (the module's own overhead) and
// against one uncompress per layer into a buffer of the exact size (the cost
// of the growth rule itself).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/Painting.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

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

void OpenSequence(benchmark::State& state) {
  const std::string path = editor::TemporaryPath(".mirl");
  editor::WriteWholeFile(path, PaintingFile());
  editor::Editor editor(editor::LoadModule());
  editor.onPixelExchange = [](HostCallBlock& block) -> int16_t {
    benchmark::DoNotOptimize(block.pixelData);
    return 0;
  };
  for (auto _ : state) {
    editor::EditorFile file = editor::EditorFile::OpenForReading(path);
    HostCallBlock& block = editor.Block();
    block.fileHandle = file.Handle();
    block.iccProfileWanted = 1;
    editor.Call(ReadPrepare);
    if (editor.Call(ReadStart) != 0) state.SkipWithError("ReadStart failed");
    const int32_t layers = block.layerIndex;
    for (int32_t i = 0; i < layers; ++i) {
      block.layerIndex = i;
      editor.Call(ReadLayerStart);
      if (editor.Call(ReadLayerContinue) != 0)
        state.SkipWithError("a layer failed");
      editor.Call(ReadLayerFinish);
    }
    editor.Call(ReadContinue);
    editor.Call(ReadFinish);
    if (block.iccProfileHandle != nullptr) {
      editor.DisposeHandle(block.iccProfileHandle);
      block.iccProfileHandle = nullptr;
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(OpenSequence)
    ->Name("Open/Sequence")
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

void UncompressExact(benchmark::State& state) {
  const auto& blocks = PaintingBlocks();
  std::vector<uint8_t> out(static_cast<size_t>(LayerBytes));
  for (auto _ : state) {
    for (const std::vector<uint8_t>& block : blocks) {
      uLongf produced = uLongf(out.size());
      if (uncompress(out.data(), &produced, block.data(),
                     uLong(block.size())) != Z_OK) {
        state.SkipWithError("a block did not expand");
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(UncompressExact)
    ->Name("Open/UncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace mirelle::bench
