// Memory of one open and one save of the painting: the peak of the editor's
// live buffers (everything the module holds comes from them) next to the
// bound the design promises, and the process's peak resident size above
// what it held before the sequence (reset through /proc/self/clear_refs).
// Each runs once; the figures are counters, in MB.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "bench/Squares.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

int64_t StatusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t keyLength = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, keyLength, key) == 0) {
      return std::stoll(line.substr(keyLength + 1));
    }
  }
  return -1;
}

// Gives the heap's free memory back to the system, then makes VmHWM start
// again from the current resident size, so that the peak shows what the
// sequence itself needs.
void ResetProcessPeak() {
  malloc_trim(0);
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

int64_t BlockBytes() {
  int64_t total = 0;
  for (const auto& block : PaintingBlocks()) total += int64_t(block.size());
  return total;
}

void Report(benchmark::State& state, const editor::Editor& editor,
            int64_t bound, int64_t residentBefore) {
  state.counters["peak_buffers_MB"] = double(editor.PeakBufferBytes()) / 1e6;
  state.counters["bound_MB"] = double(bound) / 1e6;
  state.counters["process_peak_above_start_MB"] =
      double(StatusKb("VmHWM:") - residentBefore) / 1e3;
  state.counters["blocks_MB"] = double(BlockBytes()) / 1e6;
}

void MemoryOpen(benchmark::State& state) {
  const std::string path = editor::TemporaryPath(".mirl");
  editor::WriteWholeFile(path, PaintingFile());
  for (auto _ : state) {
    editor::Editor editor(editor::LoadModule());
    ResetProcessPeak();
    const int64_t before = StatusKb("VmRSS:");
    editor.ResetPeakBufferBytes();
    if (!OpenByHand(editor, path, nullptr)) {
      state.SkipWithError("a request failed");
    }
    // The compressed blocks, one canvas and the expanded temporary.
    Report(state, editor, BlockBytes() + 2 * LayerBytes, before);
    state.counters["buffer_requests"] = double(editor.BufferRequests());
  }
  std::remove(path.c_str());
}
BENCHMARK(MemoryOpen)
    ->Name("Memory/Open")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The open of the square document of state.range(0) pixels a side
// (bench/Squares.h): the peak of the editor's live buffers against the
// compressed blocks, the canvas and the last attempt's buffer, and the
// process's peak resident size above its start.
void MemoryOpenSquare(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  const std::string path = editor::TemporaryPath(".mirl");
  int64_t blockBytes = 0;
  {
    const std::vector<uint8_t> file = SquareFile(side);
    for (const auto& block : BlocksOf(file))
      blockBytes += int64_t(block.size());
    editor::WriteWholeFile(path, file);
  }
  const int64_t layerBytes = int64_t(side) * side * 4;
  for (auto _ : state) {
    editor::Editor editor(editor::LoadModule());
    int layer = 0;
    bool delivered = true;
    ResetProcessPeak();
    const int64_t before = StatusKb("VmRSS:");
    editor.ResetPeakBufferBytes();
    const bool opened = OpenByHand(editor, path, [&](const HostCallBlock& b) {
      delivered =
          delivered && IsSquareLayer(static_cast<const uint8_t*>(b.pixelData),
                                     side, layer++);
    });
    if (!opened || !delivered || layer != SquareLayers) {
      state.SkipWithError("a layer did not arrive whole");
    }
    const int64_t bound = blockBytes + 2 * layerBytes;
    state.counters["peak_buffers_MiB"] =
        double(editor.PeakBufferBytes()) / 1048576.0;
    state.counters["bound_MiB"] = double(bound) / 1048576.0;
    state.counters["process_peak_above_start_MiB"] =
        double(StatusKb("VmHWM:") - before) / 1024.0;
    state.counters["blocks_MiB"] = double(blockBytes) / 1048576.0;
  }
  std::remove(path.c_str());
}
BENCHMARK(MemoryOpenSquare)
    ->Name("Memory/OpenSquare")
    ->Arg(1600)
    ->Arg(8000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void MemorySave(benchmark::State& state) {
  const Painting& painting = ThePainting();
  const std::string path = editor::TemporaryPath(".mirl");
  for (auto _ : state) {
    editor::Editor editor(editor::LoadModule());
    ResetProcessPeak();
    const int64_t before = StatusKb("VmRSS:");
    editor.ResetPeakBufferBytes();
    editor::EditorFile file = editor::EditorFile::CreateForWriting(path);
    editor::SaveImageTo(editor, file.Handle(), painting.image);
    // The compressed blocks and one layer's buffers: the editor's pixelData,
    // the converted pixels and the compression's output.
    Report(state, editor, BlockBytes() + 3 * LayerBytes, before);
  }
  std::remove(path.c_str());
}
BENCHMARK(MemorySave)
    ->Name("Memory/Save")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirelle::bench
