#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: five repetitions of each,
# interleaved at random so that a slow moment of the machine does not fall
# on one side of a ratio; the ratios (of the medians) are printed after the
# table. Extra arguments go to the benchmark program, e.g.
# --benchmark_filter=Save or --benchmark_repetitions=1.
# The JSON of the run is left in build/bench/bench.json.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" bench
"$here/build/bench/bin/mirelle_bench" --benchmark_out="$here/build/bench/bench.json" \
  --benchmark_out_format=json --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
