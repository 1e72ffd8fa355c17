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
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

// The save requests as the editor sends them, the editor's part reduced to
// what an editor holding interleaved 8-bit layers does: one memcpy of each
// layer into pixelData.
editor::SaveOutcome SaveByHand(editor::Editor& editor, EditorHandle file,
                               const editor::SaveImage& image) {
  editor::SaveOutcome outcome;
  auto call = [&](int16_t selector) {
    const int16_t result = editor.Call(selector);
    if (result != 0 && outcome.result == 0) {
      outcome.result = result;
      outcome.failedSelector = selector;
    }
  };
  DocumentInfo info;
  std::memset(&info, 0, sizeof info);  // no layer entries, no channels
  HostCallBlock& block = editor.Block();
  editor::DescribeSaveImage(block, file, image);
  block.documentInfo = &info;
  for (int16_t selector = ValidatePrepare; selector <= ValidateFinish;
       ++selector) {
    call(selector);
  }
  block.layerIndex = int32_t(image.layers.size());
  for (int16_t selector = EstimatePrepare; selector <= WriteStart; ++selector) {
    call(selector);
  }
  const std::u16string name = u"Layer";
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::SaveLayer& layer = image.layers[i];
    block.layerIndex = int32_t(i);
    block.layerName = name.c_str();
    block.layerVisible = layer.visible ? 1 : 0;
    block.layerOpacity = layer.opacity;
    block.layerBlendKey = layer.blendKey;
    block.skipLayer = 0;
    call(WriteLayerStart);
    if (block.pixelData != nullptr &&
        editor.BufferSize(block.pixelData) == int64_t(layer.samples.size())) {
      std::memcpy(block.pixelData, layer.samples.data(), layer.samples.size());
    }
    call(WriteLayerContinue);
    call(WriteLayerFinish);
  }
  call(WriteContinue);
  call(WriteFinish);
  block.documentInfo = nullptr;
  block.layerName = nullptr;
  return outcome;
}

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
