/*
 * Collects the results of a benchmark run and prints chosen pairs of them as ratios after the
 * normal table. ReportRuns stores one result per benchmark name while the run goes on, and
 * Finalize looks up both names of each table entry in that store. The names in the table and the
 * keys built from the runs must therefore agree to the letter.
 */
#include "bench/Ratios.h"

#include <cstdio>

namespace mirelle::bench {

// Entries give label, numerator, denominator, target and throughput flag. A benchmark with
// arguments is named with them, as in "Loop/Memcpy/7680000", where "7680000" is the argument part.
// Renaming a benchmark without changing its entry here makes that ratio disappear from the output
// without a message.
const std::vector<Ratio>& Ratios() {
  static const std::vector<Ratio> ratios = {
      {"save sequence / compress2 level 6", "Save/Sequence", "Save/Compress2",
       1.15},
      {"open sequence / growth rule with zlib", "Open/Sequence",
       "Open/GrowthRule", 1.15},
      {"save through our editor's session / compress2", "Save/Session",
       "Save/Compress2", 0},
      {"growth rule / one exact uncompress", "Open/GrowthRule",
       "Open/UncompressExact", 0},
      {"open sequence / one exact uncompress", "Open/Sequence",
       "Open/UncompressExact", 0.7},
      {"noise: open sequence / exact uncompress", "Open/NoiseSequence",
       "Open/NoiseUncompressExact", 0.7},
      {"small layers: open sequence / exact uncompress",
       "Open/SmallLayersSequence", "Open/SmallLayersUncompressExact", 0},
      {"large layer: open sequence / exact uncompress",
       "Open/LargeLayerSequence", "Open/LargeLayerUncompressExact", 0},
      {"open sequence / exact uncompress + canvas", "Open/Sequence",
       "Open/UncompressExactOntoCanvas", 0},
      {"noise: open sequence / exact uncompress + canvas", "Open/NoiseSequence",
       "Open/NoiseUncompressExactOntoCanvas", 0},
      {"small layers: open sequence / exact uncompress + canvas",
       "Open/SmallLayersSequence", "Open/SmallLayersUncompressExactOntoCanvas",
       0},
      {"large layer: open sequence / exact uncompress + canvas",
       "Open/LargeLayerSequence", "Open/LargeLayerUncompressExactOntoCanvas",
       0},
      {"expansion alone / exact uncompress", "Open/ExpandBlocks",
       "Open/UncompressExact", 0},
      {"noise: expansion alone / exact uncompress", "Open/NoiseExpandBlocks",
       "Open/NoiseUncompressExact", 0},
      {"small layers: expansion alone / exact uncompress",
       "Open/SmallLayersExpandBlocks", "Open/SmallLayersUncompressExact", 0},
      {"large layer: expansion alone / exact uncompress",
       "Open/LargeLayerExpandBlocks", "Open/LargeLayerUncompressExact", 0},
      {"libpng encode / save sequence", "Png/Encode", "Save/Sequence", 0},
      {"libpng decode / open sequence", "Png/Decode", "Open/Sequence", 0},
      {"packing (PackRgbPixels) / memcpy", "Loop/PackRgbPixels",
       "Loop/MemcpyFresh/7680000", 0, true},
      {"channel multiply (ApplyChannel) / memcpy", "Loop/ApplyChannel",
       "Loop/Memcpy/7680000", 0, true},
      {"coordinate table / memcpy", "Loop/CoordinateTable",
       "Loop/Memcpy/15360000", 0, true},
  };
  return ratios;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  // Keyed by name and arguments, without the "/real_time" and
  // "/iterations:" suffixes; with repetitions the median stands.
  for (const Run& run : runs) {
    // A failed run has no usable time, so it is kept out of the ratios; the base class still
    // receives it below and shows it in the table.
    if (run.error_occurred) continue;
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    if (run.run_type == Run::RT_Iteration) {
      // Without a median the latest single run stands. Once a median is stored, a later single run
      // of the same name can't replace it.
      if (runs_.count(name) == 0 || !medians_.count(name)) runs_[name] = run;
    } else if (run.aggregate_name == "median") {
      // Other aggregates, such as the mean, fall through both branches and are not stored.
      runs_[name] = run;
      medians_.insert(name);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::FILE* out = stdout;
  std::fprintf(out,
               "\nRatios measured in this run (real time; loops in MB/s)\n");
  for (const Ratio& ratio : Ratios()) {
    auto n = runs_.find(ratio.numerator);
    auto d = runs_.find(ratio.denominator);
    // Happens when a filter leaves out one of the two benchmarks, or when one failed.
    if (n == runs_.end() || d == runs_.end()) continue;
    if (ratio.throughput) {
      // The counter exists if the benchmark called SetBytesProcessed; at() throws without it, so
      // both sides of a throughput entry need that call. Here a higher ratio is better, the
      // reverse of the time ratios.
      const double a = n->second.counters.at("bytes_per_second") / 1e6;
      const double b = d->second.counters.at("bytes_per_second") / 1e6;
      std::fprintf(out, "  %-44s %8.0f MB/s vs %8.0f MB/s = %.3f\n",
                   ratio.label.c_str(), a, b, a / b);
      continue;
    }
    // The adjusted time is per iteration and in the benchmark's own time unit, so both sides must
    // be registered with the same unit for the quotient to mean anything.
    const double value =
        n->second.GetAdjustedRealTime() / d->second.GetAdjustedRealTime();
    // With a target of 1.15, 110 ms against 100 ms gives 1.100 and prints "met"; a target of 0
    // prints the ratio without a verdict.
    if (ratio.target > 0) {
      std::fprintf(out, "  %-44s %.3f x  (target at most %.2f: %s)\n",
                   ratio.label.c_str(), value, ratio.target,
                   value <= ratio.target ? "met" : "NOT met");
    } else {
      std::fprintf(out, "  %-44s %.3f x\n", ratio.label.c_str(), value);
    }
  }
}

}  // namespace mirelle::bench
