// The open and save sequences timed inside one process, for comparing the
// Windows build (the DLL driven by our editor under Wine, whose start-up
// is then outside the figures) with the native one on the same input:
//
//   mirelle_sequence_timing --write-painting OUT.mirl
//       writes the benchmark painting's file (run it natively, so that every
//       build reads the same bytes)
//   mirelle_sequence_timing FILE.mirl RUNS [SAVED.mirl]
//       opens FILE, then saves the pixels the open delivered; RUNS times
//       each, alternating, and prints the medians; SAVED receives the last
//       saved file (for comparing builds byte for byte)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/SaveSession.h"

using namespace mirelle;

namespace {

double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The layers the open delivers, as 8-bit RGBA for the save.
editor::SaveImage OpenedImage(editor::Editor& editor, const std::string& path) {
  editor::SaveImage image;
  const bool ok = bench::OpenByHand(editor, path, [&](const HostCallBlock& b) {
    image.width = b.imageWidth;
    image.height = b.imageHeight;
    editor::SaveLayer layer;
    layer.opacity = uint8_t(b.layerOpacity);
    layer.blendKey = b.layerBlendKey;
    layer.visible = b.layerVisible != 0;
    const auto* stored = static_cast<const uint8_t*>(b.pixelData);
    const size_t bytes = size_t(b.imageWidth) * size_t(b.imageHeight) * 4;
    layer.samples.resize(bytes);
    for (size_t i = 0; i < bytes; i += 4) {  // stored a, r, g, b
      layer.samples[i] = stored[i + 1];
      layer.samples[i + 1] = stored[i + 2];
      layer.samples[i + 2] = stored[i + 3];
      layer.samples[i + 3] = stored[i];
    }
    image.layers.push_back(std::move(layer));
  });
  if (!ok) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-painting") {
    return editor::WriteWholeFile(argv[2], bench::PaintingFile()) ? 0 : 1;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE.mirl RUNS [SAVED.mirl]\n", argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  editor::Editor editor(editor::LoadModule());
  const editor::SaveImage image = OpenedImage(editor, input);
  const std::string saved = editor::TemporaryPath(".mirl");

  std::vector<double> opens;
  std::vector<double> saves;
  for (int run = 0; run < runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    if (!bench::OpenByHand(editor, input, nullptr)) return 1;
    opens.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    start = std::chrono::steady_clock::now();
    {
      editor::EditorFile file = editor::EditorFile::CreateForWriting(saved);
      if (bench::SaveByHand(editor, file.Handle(), image).result != 0) {
        return 1;
      }
    }
    saves.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::printf("open  median %8.1f ms of %d runs\n", Median(opens), runs);
  std::printf("save  median %8.1f ms of %d runs\n", Median(saves), runs);
  if (argc > 3 &&
      !editor::WriteWholeFile(argv[3], editor::ReadWholeFile(saved))) {
    return 1;
  }
  std::remove(saved.c_str());
  return 0;
}
