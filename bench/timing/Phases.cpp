#include "bench/timing/Phases.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "bench/Painting.h"
#include "bench/Sequences.h"
#include "bench/timing/TimedModule.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::bench {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsOf(const std::function<void()>& work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

// Makes the compiler assume `bytes` are read here, so that the memory work
// of the references below is neither dropped nor merged.
void Touch(const void* bytes) { asm volatile("" : : "r"(bytes) : "memory"); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Each phase's milliseconds, one entry per run, in the order first seen.
class PhaseTable {
 public:
  void Add(const std::string& name, double milliseconds) {
    if (m_values.find(name) == m_values.end()) m_order.push_back(name);
    m_values[name].push_back(milliseconds);
  }
  void Print() const {
    for (const std::string& name : m_order) {
      std::printf("%-28s %9.2f\n", name.c_str(), Median(m_values.at(name)));
    }
  }

 private:
  std::vector<std::string> m_order;
  std::map<std::string, std::vector<double>> m_values;
};

// What one sequence cost in its requests, from the timed calls before and
// after it: each request with its time, the editor's buffer suite within
// the requests, and the module's own time (the requests less the suite).
void AddRequests(PhaseTable& table, const std::string& sequence,
                 const TimedCalls& before, const TimedCalls& after,
                 double wholeMilliseconds) {
  double requests = 0;
  double buffers = 0;
  table.Add(sequence, wholeMilliseconds);
  for (int selector = 1; selector < SelectorCount; ++selector) {
    const double spent =
        (after.seconds[selector] - before.seconds[selector]) * 1000;
    const double inBuffers =
        (after.bufferSeconds[selector] - before.bufferSeconds[selector]) * 1000;
    if (spent <= 0) continue;
    requests += spent;
    buffers += inBuffers;
    table.Add(sequence + "." + SelectorName(selector), spent);
  }
  table.Add(sequence + ".editor-buffer-suite", buffers);
  table.Add(sequence + ".module-own", requests - buffers);
  table.Add(sequence + ".outside-requests", wholeMilliseconds - requests);
}

// The file's blocks expanded by one uncompress each into an exact buffer,
// as the reference of the open's inflate work.
std::vector<std::vector<uint8_t>> ExpandedBlocks(
    const std::vector<std::vector<uint8_t>>& blocks, size_t layerBytes) {
  std::vector<std::vector<uint8_t>> expanded;
  for (const std::vector<uint8_t>& block : blocks) {
    std::vector<uint8_t> out(layerBytes);
    uLongf length = uLongf(out.size());
    if (uncompress(out.data(), &length, block.data(), uLong(block.size())) !=
        Z_OK) {
      std::fprintf(stderr, "a block of the file does not expand\n");
      std::exit(1);
    }
    out.resize(length);
    expanded.push_back(std::move(out));
  }
  return expanded;
}

void AddReferences(PhaseTable& table,
                   const std::vector<std::vector<uint8_t>>& blocks,
                   const std::vector<std::vector<uint8_t>>& expanded) {
  size_t largest = 1;
  for (const auto& layer : expanded) largest = std::max(largest, layer.size());
  std::vector<uint8_t> out(std::max<size_t>(largest, compressBound(largest)));
  std::vector<uint8_t> other(out.size());
  table.Add("reference.uncompress-exact", MillisecondsOf([&] {
              for (size_t i = 0; i < blocks.size(); ++i) {
                uLongf length = uLongf(expanded[i].size());
                uncompress(out.data(), &length, blocks[i].data(),
                           uLong(blocks[i].size()));
              }
            }));
  table.Add("reference.compress2-level6", MillisecondsOf([&] {
              for (const auto& layer : expanded) {
                uLongf length = uLongf(out.size());
                compress2(out.data(), &length, layer.data(),
                          uLong(layer.size()), 6);
              }
            }));
  // A layer-sized buffer per layer taken from the heap, filled and given
  // back (what each of the editor's buffers costs when the heap hands out
  // fresh pages every time), against the same filling of one buffer kept.
  table.Add("reference.fresh-buffer-fill", MillisecondsOf([&] {
              for (const auto& layer : expanded) {
                void* fresh = std::malloc(layer.size() + 1);
                if (fresh == nullptr) std::exit(1);
                std::memset(fresh, 0, layer.size());
                Touch(fresh);
                std::free(fresh);
              }
            }));
  table.Add("reference.kept-buffer-fill", MillisecondsOf([&] {
              for (const auto& layer : expanded) {
                std::memset(out.data(), 0, layer.size());
                Touch(out.data());
              }
            }));
  table.Add("reference.kept-buffer-copy", MillisecondsOf([&] {
              for (const auto& layer : expanded) {
                std::memcpy(other.data(), layer.data(), layer.size());
                Touch(other.data());
              }
            }));
}

}  // namespace

int PrintPhases(const std::string& input, int runs) {
  editor::Editor editor(TimedEntry(editor::LoadModule()));
  ChooseBufferStore(editor);
  editor::SaveImage image;
  const bool opened = OpenIntoImage(editor, input, image);
  if (!opened) {
    std::fprintf(stderr, "cannot open %s\n", input.c_str());
    return 1;
  }
  const std::vector<std::vector<uint8_t>> blocks =
      BlocksOf(editor::ReadWholeFile(input));
  const std::vector<std::vector<uint8_t>> expanded =
      ExpandedBlocks(blocks, size_t(image.width) * size_t(image.height) * 4);
  const std::string saved = editor::TemporaryPath(".mirl");

  PhaseTable table;
  for (int run = 0; run < runs; ++run) {
    TimedCalls before = Timed();
    double whole = MillisecondsOf([&] {
      if (!OpenByHand(editor, input, nullptr)) std::exit(1);
    });
    AddRequests(table, "open", before, Timed(), whole);

    before = Timed();
    whole = MillisecondsOf([&] {
      editor::EditorFile file = editor::EditorFile::CreateForWriting(saved);
      if (SaveByHand(editor, file.Handle(), image).result != 0) std::exit(1);
    });
    AddRequests(table, "save", before, Timed(), whole);
    AddReferences(table, blocks, expanded);
  }
  std::remove(saved.c_str());
  table.Print();
  return 0;
}

}  // namespace mirelle::bench
