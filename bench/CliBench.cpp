// The mirelle tool on the painting's file (8 layers of 1600 x 1200): `info`
// against reading the file with read(), `flatten` against opening it through
// the open sequence (target: at most 1.5 x), `export` against libpng
// encoding alone, and libpng's encoding against libspng's at the same
// settings, the tool's compact and fast ones (when libspng is there). Each pair
// runs one after the other in every iteration, so that both sides are measured
// in the same run under the same conditions: the time shown is the tool's, the
// counters give both sides in milliseconds and their ratio.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Painting.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/OpenSession.h"
#include "tools/mirelle/commands/Commands.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/images/Png.h"
#include "tools/mirelle/sequences/Diagnosis.h"

#ifdef MIRELLE_HAVE_SPNG
#include <spng.h>
#endif

namespace mirelle::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The painting's file in the temporary folder, written once and removed at
// the end of the program.
struct PaintingFileOnDisk {
  std::string path = editor::TemporaryPath("-painting.mirl");
  PaintingFileOnDisk() { editor::WriteWholeFile(path, PaintingFile()); }
  ~PaintingFileOnDisk() { std::remove(path.c_str()); }
};

const std::string& PaintingPath() {
  static const PaintingFileOnDisk file;
  return file.path;
}

// A fresh folder in the temporary folder, removed by the destructor.
struct ScratchFolder {
  fs::path path = fs::path(editor::TemporaryPath("-cli"));
  ScratchFolder() { fs::create_directories(path); }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs `tool` then `reference` in every iteration. The iteration time is
// the tool's; `target` > 0 marks the ratio met or not in the label.
template <typename Tool, typename Reference>
void Paired(benchmark::State& state, Tool tool, Reference reference,
            double target = 0) {
  double toolSeconds = 0;
  double referenceSeconds = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    tool(state);
    const Clock::time_point middle = Clock::now();
    reference(state);
    const Clock::time_point end = Clock::now();
    toolSeconds += Seconds(middle - start);
    referenceSeconds += Seconds(end - middle);
    state.SetIterationTime(Seconds(middle - start));
  }
  const double n = double(state.iterations());
  const double ratio = toolSeconds / referenceSeconds;
  state.counters["tool_ms"] = 1e3 * toolSeconds / n;
  state.counters["reference_ms"] = 1e3 * referenceSeconds / n;
  state.counters["ratio"] = ratio;
  if (target > 0) {
    char label[64];
    std::snprintf(label, sizeof label, "target at most %.2f: %s", target,
                  ratio <= target ? "met" : "NOT met");
    state.SetLabel(label);
  }
}

tool::CommandLine Line(tool::Subcommand subcommand, const std::string& output) {
  tool::CommandLine line;
  line.subcommand = subcommand;
  line.input = PaintingPath();
  line.output = output;
  line.force = true;
  line.quiet = true;
  return line;
}

void RunTool(benchmark::State& state, const tool::CommandLine& line) {
  std::ostringstream out, err;
  if (tool::RunCommand(line, out, err) != 0)
    state.SkipWithError(err.str().c_str());
  benchmark::DoNotOptimize(out.str().size());
}

// The whole file into memory with one read(), as plainly as it can be read.
void ReadWithRead(benchmark::State& state) {
  const int fd = open(PaintingPath().c_str(), O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    state.SkipWithError("cannot open the file");
    if (fd >= 0) close(fd);
    return;
  }
  std::vector<uint8_t> bytes(size_t(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);
  if (done != bytes.size()) state.SkipWithError("short read");
  benchmark::DoNotOptimize(bytes.data());
}

void OpenThroughTheEditor(benchmark::State& state) {
  editor::Editor editor(editor::LoadModule());
  const editor::OpenedImage image =
      editor::OpenImageFile(editor, PaintingPath());
  if (image.result != 0) state.SkipWithError("the open sequence failed");
  benchmark::DoNotOptimize(image.layers.data());
}

// Each layer as the editor receives it (transparency, red, green, blue),
// encoded as export encodes it.
void EncodeLayersWithLibpng(benchmark::State& state, tool::PixelOrder order) {
  const Painting& painting = ThePainting();
  for (int k = 0; k < PaintingLayers; ++k) {
    const std::vector<uint8_t>& pixels = order == tool::PixelOrder::Argb
                                             ? painting.stored[size_t(k)]
                                             : painting.rgba[size_t(k)];
    std::vector<uint8_t> png;
    std::string error;
    if (!tool::EncodePng(PaintingWidth, PaintingHeight, pixels.data(), order,
                         png, error)) {
      state.SkipWithError(error.c_str());
    }
    benchmark::DoNotOptimize(png.data());
  }
}

void Info(benchmark::State& state) {
  // info reads every name of `files`.
  tool::CommandLine line = Line(tool::Subcommand::Info, "");
  line.files = {PaintingPath()};
  Paired(
      state, [&](benchmark::State& s) { RunTool(s, line); }, ReadWithRead);
}
BENCHMARK(Info)
    ->Name("Cli/InfoVsRead")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The diagnosis's check of every block (one streaming inflate each, into a
// small window) against expanding each block whole with uncompress(), which
// is what the module's open does once per layer: the price of naming the
// layers whose blocks are damaged, paid by info and by every subcommand
// that reads pixels.
void Diagnosis(benchmark::State& state) {
  Paired(
      state,
      [](benchmark::State& s) {
        const tool::Diagnosis diagnosis = tool::DiagnoseFile(PaintingPath());
        if (!diagnosis.stop.empty() || diagnosis.AnyDamage())
          s.SkipWithError("the painting was diagnosed as damaged");
      },
      [](benchmark::State& s) {
        std::vector<uint8_t> pixels(static_cast<size_t>(LayerBytes));
        for (const std::vector<uint8_t>& block : PaintingBlocks()) {
          uLongf size = uLongf(pixels.size());
          if (uncompress(pixels.data(), &size, block.data(),
                         uLong(block.size())) != Z_OK) {
            s.SkipWithError("a block does not expand");
          }
          benchmark::DoNotOptimize(pixels.data());
        }
      });
}
BENCHMARK(Diagnosis)
    ->Name("Cli/DiagnosisVsUncompress")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void Flatten(benchmark::State& state) {
  ScratchFolder folder;
  const tool::CommandLine line =
      Line(tool::Subcommand::Flatten, (folder.path / "flat.png").string());
  Paired(
      state, [&](benchmark::State& s) { RunTool(s, line); },
      OpenThroughTheEditor, 1.5);
}
BENCHMARK(Flatten)
    ->Name("Cli/FlattenVsOpen")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void Export(benchmark::State& state) {
  ScratchFolder folder;
  const tool::CommandLine line =
      Line(tool::Subcommand::Export, (folder.path / "layers").string());
  Paired(
      state, [&](benchmark::State& s) { RunTool(s, line); },
      [](benchmark::State& s) {
        EncodeLayersWithLibpng(s, tool::PixelOrder::Argb);
      });
}
BENCHMARK(Export)
    ->Name("Cli/ExportVsLibpngEncode")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The mirelle program built beside this one, or MIRELLE_BENCH_TOOL (another
// build of it, to compare with in the same run).
std::string ToolProgram() {
  if (const char* other = std::getenv("MIRELLE_BENCH_TOOL")) return other;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "mirelle")
      .string();
}

// `mirelle ARGS...` as its own process, its output thrown away, as a user
// runs it: start-up, reading, the work, the report and the exit.
void RunToolProcess(benchmark::State& state,
                    const std::vector<std::string>& args) {
  const std::string program = ToolProgram();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr,
                                  argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    state.SkipWithError("mirelle did not run to success");
  }
}

// One uncompress of each of the painting's blocks into a buffer of exactly
// the layer's size: the least an open can cost.
void UncompressBlocksExactly(benchmark::State& state) {
  std::vector<uint8_t> out(size_t(PaintingWidth) * PaintingHeight * 4);
  for (const std::vector<uint8_t>& block : PaintingBlocks()) {
    uLongf produced = uLongf(out.size());
    if (uncompress(out.data(), &produced, block.data(), uLong(block.size())) !=
        Z_OK) {
      state.SkipWithError("a block did not expand");
    }
    benchmark::DoNotOptimize(out.data());
  }
}

void OpenProcess(benchmark::State& state) {
  const std::vector<std::string> args = {"open", PaintingPath()};
  Paired(
      state, [&](benchmark::State& s) { RunToolProcess(s, args); },
      UncompressBlocksExactly, 1.3);
}
BENCHMARK(OpenProcess)
    ->Name("Cli/OpenProcessVsUncompressExact")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The module's open sequence in this process, the editor taking nothing:
// what the process adds to it is the tool's (start-up, reading the chunk
// heads, the report).
void OpenSequenceOnly(benchmark::State& state) {
  editor::Editor editor(editor::LoadModule());
  const editor::OpenedImage image =
      editor::StreamImageFile(editor, PaintingPath(), editor::OpenStream());
  if (image.result != 0) state.SkipWithError("the open sequence failed");
}

void OpenProcessAgainstSequence(benchmark::State& state) {
  const std::vector<std::string> args = {"open", PaintingPath()};
  Paired(
      state, [&](benchmark::State& s) { RunToolProcess(s, args); },
      OpenSequenceOnly);
}
BENCHMARK(OpenProcessAgainstSequence)
    ->Name("Cli/OpenProcessVsOpenSequence")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

#ifdef MIRELLE_HAVE_SPNG
// libspng at its defaults (zlib level 6, the filter chosen row by row), or
// with the settings of the tool's fast compression (Paeth on every row,
// zlib's run-length strategy); false on any failure.
bool EncodeWithSpng(const std::vector<uint8_t>& rgba,
                    tool::PngCompression compression, size_t& bytes) {
  spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
  if (context == nullptr) return false;
  spng_set_option(context, SPNG_ENCODE_TO_BUFFER, 1);
  if (compression == tool::PngCompression::Fast) {
    spng_set_option(context, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_PAETH);
    spng_set_option(context, SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
  }
  spng_ihdr header = {};
  header.width = uint32_t(PaintingWidth);
  header.height = uint32_t(PaintingHeight);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  bool done = spng_set_ihdr(context, &header) == 0 &&
              spng_encode_image(context, rgba.data(), rgba.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE) == 0;
  int error = 0;
  void* png = done ? spng_get_png_buffer(context, &bytes, &error) : nullptr;
  done = done && png != nullptr && error == 0;
  std::free(png);
  spng_ctx_free(context);
  return done;
}

// The 8 layers (8-bit RGBA) with libpng, as the tool encodes them, then with
// libspng at the same settings.
void LibpngAgainstSpng(benchmark::State& state,
                       tool::PngCompression compression) {
  const Painting& painting = ThePainting();
  auto libpng = [&](benchmark::State& s, size_t* total) {
    for (int k = 0; k < PaintingLayers; ++k) {
      std::vector<uint8_t> png;
      std::string error;
      if (!tool::EncodePng(PaintingWidth, PaintingHeight,
                           painting.rgba[size_t(k)].data(),
                           tool::PixelOrder::Rgba, png, error, compression)) {
        s.SkipWithError(error.c_str());
      }
      if (total != nullptr) *total += png.size();
    }
  };
  auto spng = [&](benchmark::State& s, size_t* total) {
    for (int k = 0; k < PaintingLayers; ++k) {
      size_t bytes = 0;
      if (!EncodeWithSpng(painting.rgba[size_t(k)], compression, bytes)) {
        s.SkipWithError("libspng failed");
      }
      if (total != nullptr) *total += bytes;
    }
  };
  Paired(
      state, [&](benchmark::State& s) { libpng(s, nullptr); },
      [&](benchmark::State& s) { spng(s, nullptr); });
  // The sizes each library makes of the 8 layers, in megabytes.
  size_t libpngBytes = 0, spngBytes = 0;
  libpng(state, &libpngBytes);
  spng(state, &spngBytes);
  state.counters["libpng_MB"] = double(libpngBytes) / 1e6;
  state.counters["spng_MB"] = double(spngBytes) / 1e6;
}
BENCHMARK_CAPTURE(LibpngAgainstSpng, Compact, tool::PngCompression::Compact)
    ->Name("Cli/LibpngVsSpngEncode/Compact")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(LibpngAgainstSpng, Fast, tool::PngCompression::Fast)
    ->Name("Cli/LibpngVsSpngEncode/Fast")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
#endif

}  // namespace
}  // namespace mirelle::bench
