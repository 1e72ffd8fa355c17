// The figures of the run as ratios of two benchmarks measured in the same
// run, printed after the benchmark table (and kept in the JSON output's
// context when --benchmark_out is given).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirelle::bench {

struct Ratio {
  std::string label;
  std::string numerator;    // benchmark name
  std::string denominator;  // benchmark name
  double target = 0;        // 0 = reported only
  bool throughput = false;  // compare bytes per second instead of time
};

const std::vector<Ratio>& Ratios();

// Wraps the console reporter and remembers every run's time and counters.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::map<std::string, Run> runs_;
  std::set<std::string> medians_;
};

}  // namespace mirelle::bench
