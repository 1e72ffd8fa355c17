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
//   mirelle_sequence_timing --write-square SIDE OUT.mirl
//       writes the square document of SIDE pixels a side (bench/Squares.h)
//   mirelle_sequence_timing --open-square FILE.mirl SIDE
//       opens the square document once: exit status 0 when every layer
//       arrived whole (the largest square a 32-bit process opens, by
//       scripts/largest-square-windows.sh)
//   mirelle_sequence_timing --phases FILE.mirl RUNS
//       the same open and save RUNS times, and the median of each phase:
//       every request of the module, the editor's buffer suite within them,
//       the module's own time, and same-process references of zlib and of
//       the memory work (bench/timing/Phases.h)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "bench/Squares.h"
#include "bench/timing/Phases.h"
#include "bench/timing/TimedModule.h"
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

// Opens the square document of `side` once; 0 when every layer arrived
// whole, else 1 after naming the request that failed and its message.
int OpenSquare(const std::string& path, int32_t side) {
  editor::Editor editor(editor::LoadModule());
  bench::ChooseBufferStore(editor);
  int layer = 0;
  bool whole = true;
  std::string failure;
  bench::OpenByHand(
      editor, path,
      [&](const HostCallBlock& block) {
        whole = whole && bench::IsSquareLayer(
                             static_cast<const uint8_t*>(block.pixelData), side,
                             layer++);
      },
      &failure);
  if (failure.empty() && (!whole || layer != bench::SquareLayers)) {
    failure = "a layer did not arrive whole";
  }
  std::printf(
      "%d: %s\n", side,
      failure.empty() ? "opened" : ("not opened (" + failure + ")").c_str());
  return failure.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--write-painting") {
    return editor::WriteWholeFile(argv[2], bench::PaintingFile()) ? 0 : 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--write-square") {
    return editor::WriteWholeFile(argv[3],
                                  bench::SquareFile(std::atoi(argv[2])))
               ? 0
               : 1;
  }
  if (argc == 4 && std::string(argv[1]) == "--open-square") {
    return OpenSquare(argv[2], std::atoi(argv[3]));
  }
  if (argc == 4 && std::string(argv[1]) == "--phases") {
    return bench::PrintPhases(argv[2], std::max(1, std::atoi(argv[3])));
  }
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: %s FILE.mirl RUNS [SAVED.mirl]\n"
                 "       %s --phases FILE.mirl RUNS\n"
                 "       %s --write-painting OUT.mirl\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  const std::string input = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  editor::Editor editor(editor::LoadModule());
  bench::ChooseBufferStore(editor);
  editor::SaveImage image;
  if (!bench::OpenIntoImage(editor, input, image)) {
    std::fprintf(stderr, "cannot open %s\n", input.c_str());
    return 1;
  }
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
