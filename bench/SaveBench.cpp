// The whole save sequence of the painting through PluginMain (Validate,
// Estimate, Write, every layer, into a file), against compress2 at level 6
// of the same stored pixels: what the module adds to the compression it
// must do.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

void SaveSequence(benchmark::State& state) {
  const Painting& painting = ThePainting();
  const std::string path = editor::TemporaryPath(".mirl");
  editor::Editor editor(editor::LoadModule());
  for (auto _ : state) {
    editor::EditorFile file = editor::EditorFile::CreateForWriting(path);
    if (SaveByHand(editor, file.Handle(), painting.image).result != 0) {
      state.SkipWithError("the save failed");
    }
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(SaveSequence)
    ->Name("Save/Sequence")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same through our editor's save session, whose fill of pixelData
// checks every sample's place (a test editor's cost, reported only).
void SaveSession(benchmark::State& state) {
  const Painting& painting = ThePainting();
  const std::string path = editor::TemporaryPath(".mirl");
  editor::Editor editor(editor::LoadModule());
  for (auto _ : state) {
    editor::EditorFile file = editor::EditorFile::CreateForWriting(path);
    const editor::SaveOutcome outcome =
        editor::SaveImageTo(editor, file.Handle(), painting.image);
    if (outcome.result != 0) state.SkipWithError("the save failed");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
}
BENCHMARK(SaveSession)
    ->Name("Save/Session")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void Compress2(benchmark::State& state) {
  const Painting& painting = ThePainting();
  std::vector<uint8_t> out(compressBound(uLong(LayerBytes)));
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (const std::vector<uint8_t>& layer : painting.stored) {
      uLongf length = uLongf(out.size());
      compress2(out.data(), &length, layer.data(), uLong(layer.size()), 6);
      total += length;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * PaintingLayers * LayerBytes);
  state.counters["compressed_MB"] = double(total) / 1e6;
  state.counters["file_MB"] = double(PaintingFile().size()) / 1e6;
}
BENCHMARK(Compress2)
    ->Name("Save/Compress2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace mirelle::bench
