// The module's conversion loops on one layer of the painting, in MB/s,
// against memcpy of the same bytes: packing 8-bit RGBA into stored pixels
// (PackRgbPixels, which gets its output from the editor, so its memcpy
// baseline writes into a fresh editor buffer too), the channel multiply in
// place (ApplyChannel, the editor's readPixels reduced to one memcpy), and
// the downscaling coordinate table (FillCoordinateTable, 3200 x 2400 to
// 1600 x 1200, into a table allocated once).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/Painting.h"
#include "editor/Editor.h"
#include "editor/SaveSession.h"
#include "host/Host.h"
#include "pixels/CaptureConversion.h"
#include "pixels/Downscale.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle::bench {
namespace {

constexpr int64_t TableBytes = int64_t(PaintingWidth) * PaintingHeight * 8;

void DescribeLayer(HostCallBlock& block) {
  editor::DescribeSaveImage(block, block.fileHandle,
                            editor::RgbaImage(PaintingWidth, PaintingHeight));
}

void PackRgb(benchmark::State& state) {
  const std::vector<uint8_t>& rgba = ThePainting().rgba[1];
  editor::Editor editor(editor::LoadModule());
  DescribeLayer(editor.Block());
  testing::DirectModuleScope scope(editor);
  for (auto _ : state) {
    uint8_t* pixels =
        PackRgbPixels(editor.Block(), scope.Suites(), rgba.data());
    if (pixels == nullptr) state.SkipWithError("no pixels");
    benchmark::DoNotOptimize(pixels);
    scope.Suites().DisposeBuffer(pixels);
  }
  state.SetBytesProcessed(state.iterations() * LayerBytes);
}
BENCHMARK(PackRgb)->Name("Loop/PackRgbPixels")->UseRealTime();

void ApplyChannelLoop(benchmark::State& state) {
  std::vector<uint8_t> pixels = ThePainting().stored[1];
  std::vector<uint8_t> channel(size_t(PaintingWidth) * PaintingHeight);
  for (size_t i = 0; i < channel.size(); ++i) channel[i] = uint8_t(i * 7 / 5);
  editor::Editor editor(editor::LoadModule());
  DescribeLayer(editor.Block());
  editor.onReadPixels = [&](EditorHandle, const ChannelReadArea*,
                            const Rect32* toFill, ChannelReadBuffer* buffer,
                            Rect32* filled) -> int16_t {
    std::memcpy(buffer->data, channel.data(), channel.size());
    *filled = *toFill;
    return 0;
  };
  ChannelDescriptor descriptor;
  std::memset(&descriptor, 0, sizeof descriptor);
  descriptor.port = &channel;
  descriptor.bounds = {0, 0, PaintingHeight, PaintingWidth};
  testing::DirectModuleScope scope(editor);
  for (auto _ : state) {
    ApplyChannel(editor.Block(), scope.Suites(), &descriptor, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * LayerBytes);
}
BENCHMARK(ApplyChannelLoop)->Name("Loop/ApplyChannel")->UseRealTime();

void CoordinateTable(benchmark::State& state) {
  std::vector<ResampleCoordinate> table(size_t(PaintingWidth) * PaintingHeight);
  for (auto _ : state) {
    FillCoordinateTable(table.data(), 2 * PaintingWidth, 2 * PaintingHeight,
                        PaintingWidth, PaintingHeight);
    benchmark::DoNotOptimize(table.data());
  }
  state.SetBytesProcessed(state.iterations() * TableBytes);
}
BENCHMARK(CoordinateTable)->Name("Loop/CoordinateTable")->UseRealTime();

// memcpy of `bytes` into a buffer allocated once.
void Memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> from(bytes, 7);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(Memcpy)
    ->Name("Loop/Memcpy")
    ->Arg(LayerBytes)
    ->Arg(TableBytes)
    ->UseRealTime();

// memcpy of `bytes` into a fresh buffer from the editor each time.
void MemcpyFresh(benchmark::State& state) {
  const int32_t bytes = int32_t(state.range(0));
  std::vector<uint8_t> from(size_t(bytes), 7);
  editor::Editor editor(editor::LoadModule());
  for (auto _ : state) {
    int32_t size = bytes;
    void* to = editor.AllocateBuffer(&size, bytes);
    std::memcpy(to, from.data(), size_t(bytes));
    benchmark::DoNotOptimize(to);
    editor.DisposeBuffer(&to);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(MemcpyFresh)
    ->Name("Loop/MemcpyFresh")
    ->Arg(LayerBytes)
    ->UseRealTime();

}  // namespace
}  // namespace mirelle::bench
