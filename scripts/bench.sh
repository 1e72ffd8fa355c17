#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them; the ratios of the figures
# are printed after the table. Extra arguments go to the benchmark program,
# e.g. --benchmark_filter=Save --benchmark_repetitions=5.
# The JSON of the run is left in build/bench/bench.json.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" bench
"$here/build/bench/bin/mirelle_bench" --benchmark_out="$here/build/bench/bench.json" \
  --benchmark_out_format=json "$@"
