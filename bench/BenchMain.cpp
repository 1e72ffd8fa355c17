// The benchmark program: Google Benchmark's usual flags, and the ratios of
// the figures printed at the end.
#include <benchmark/benchmark.h>

#include "bench/Ratios.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  mirelle::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
