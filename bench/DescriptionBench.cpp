// Parsing descriptions as the reader does: a large description the module
// writes (2000 layers), and the hostile shapes that TinyXML, as we build it,
// refuses while it parses (40,000 attributes on one element, 10,000 levels).
// A refusal must cost no more than the start of the text it reads.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "document/Description.h"

namespace mirelle::bench {
namespace {

std::string LargeDescription() {
  Document document;
  document.width = 800;
  document.height = 600;
  for (int i = 0; i < 2000; ++i) {
    LayerRecord layer;
    layer.name = "Layer " + std::to_string(i);
    document.layers.push_back(layer);
  }
  return PrintDescription(document);
}

std::string ManyAttributes() {
  std::string text = "<image width='8' height='4'><layers><layer";
  for (int i = 0; i < 40000; ++i) text += " a" + std::to_string(i) + "='1'";
  return text + " /></layers></image>";
}

std::string DeepNesting() {
  std::string text = "<image width='8' height='4'>";
  for (int i = 0; i < 10000; ++i) text += "<a>";
  for (int i = 0; i < 10000; ++i) text += "</a>";
  return text + "</image>";
}

void Parse(benchmark::State& state, const std::string& text, bool refused) {
  for (auto _ : state) {
    TiXmlDocument parsed;
    parsed.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (parsed.Error() != refused) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(parsed.FirstChild());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}

void ParseLarge(benchmark::State& state) {
  Parse(state, LargeDescription(), false);
}
BENCHMARK(ParseLarge)
    ->Name("Description/Parse2000Layers")
    ->Unit(benchmark::kMicrosecond);

void RefuseManyAttributes(benchmark::State& state) {
  Parse(state, ManyAttributes(), true);
}
BENCHMARK(RefuseManyAttributes)
    ->Name("Description/Refuse40000Attributes")
    ->Unit(benchmark::kMicrosecond);

void RefuseDeepNesting(benchmark::State& state) {
  Parse(state, DeepNesting(), true);
}
BENCHMARK(RefuseDeepNesting)
    ->Name("Description/Refuse10000Levels")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mirelle::bench
