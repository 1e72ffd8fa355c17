#!/usr/bin/env bash
# Short fuzz runs: each target built in build/fuzz (scripts/build.sh fuzz)
# runs for SECONDS (default 60) on a copy of its committed seed corpus in
# build/fuzz-runs/<target>/, all targets at once. Fails when a target finds
# a crash, a leak, a sanitizer report or a failed check; the reproducing
# input is left in build/fuzz-runs/<target>/.
#
#   scripts/fuzz.sh [SECONDS]          the short runs
#   scripts/fuzz.sh --long TARGET RUNS [JOBS] [fresh]
#                                      one target for RUNS executions in all,
#                                      shared by JOBS processes (default 1) on
#                                      one corpus in build/fuzz-long/TARGET,
#                                      a copy of the committed seeds, or with
#                                      "fresh" an empty one in
#                                      build/fuzz-long/TARGET-fresh (the long
#                                      runs of docs/ROBUSTNESS.md)
#   scripts/fuzz.sh --make-corpus      rewrites fuzz/corpus/ from the tests'
#                                      files and scripts/ora_reference.py's
#                                      cases
#
# MIRELLE_FUZZ_BIN runs the targets of another folder (a copy of a build,
# so that rebuilding does not touch a long run); MIRELLE_FUZZ_LONG puts the
# long runs' folders elsewhere.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bin="${MIRELLE_FUZZ_BIN:-$here/build/fuzz/bin}"
runs="$here/build/fuzz-runs"

# The options of every run; a dictionary where the target has one.
run_options() {
  local name="$1" work="$2"
  options=(-timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=2048
           -print_final_stats=1
           -artifact_prefix="$work/")
  if [[ -f "$here/fuzz/dict/$name.dict" ]]; then
    options+=(-dict="$here/fuzz/dict/$name.dict")
  fi
}

fresh_corpus() {
  local name="$1" work="$2"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  if [[ -d "$here/fuzz/corpus/$name" ]]; then
    cp -r "$here/fuzz/corpus/$name/." "$work/corpus/"
  fi
}

if [[ "${1:-}" == "--make-corpus" ]]; then
  rm -rf "$here/fuzz/corpus"
  "$bin/fuzz_make_corpus" "$here/fuzz/corpus"
  # OpenRaster's seeds of every kind of stack and archive: the interop
  # check's cases, and two hostile archives.
  python3 "$here/scripts/ora_reference.py" seeds "$here/fuzz/corpus"
  exit 0
fi
if [[ "${1:-}" == "--long" ]]; then
  name="$2" total="$3" jobs="${4:-1}" seeds="${5:-committed}"
  work="${MIRELLE_FUZZ_LONG:-$here/build/fuzz-long}/$name"
  case "$seeds" in
    committed) fresh_corpus "$name" "$work" ;;
    fresh) work="$work-fresh"; rm -rf "$work"; mkdir -p "$work/corpus" ;;
    *) echo "fuzz: seeds are \"committed\" or \"fresh\", not $seeds" >&2; exit 2 ;;
  esac
  run_options "$name" "$work"
  cd "$work"
  started=$(date +%s)
  status=0
  if ((jobs == 1)); then
    ASAN_OPTIONS=detect_leaks=1 "$bin/$name" "${options[@]}" -runs="$total" \
      corpus >"$work/fuzz-0.log" 2>&1 || status=$?
  else
    # Each job runs its share; libFuzzer writes fuzz-<job>.log here.
    ASAN_OPTIONS=detect_leaks=1 "$bin/$name" "${options[@]}" \
      -runs=$(((total + jobs - 1) / jobs)) -jobs="$jobs" -workers="$jobs" \
      corpus >"$work/jobs.log" 2>&1 || status=$?
  fi
  executed=0
  for log in "$work"/fuzz-*.log; do
    n="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)"
    executed=$((executed + n))
  done
  echo "fuzz: $name: $executed inputs in $(( $(date +%s) - started ))s, $jobs job(s)," \
       "corpus $(ls "$work/corpus" | wc -l) files; logs in $work"
  if grep -h -E 'ERROR|FUZZ CHECK|SUMMARY' "$work"/*.log; then status=1; fi
  exit "$status"
fi
seconds="${1:-60}"

targets=()
for program in "$bin"/fuzz_*; do
  name="$(basename "$program")"
  [[ "$name" == fuzz_make_corpus ]] && continue
  targets+=("$name")
done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets in $bin (run scripts/build.sh fuzz)" >&2
  exit 1
fi

pids=()
for name in "${targets[@]}"; do
  work="$runs/$name"
  fresh_corpus "$name" "$work"
  run_options "$name" "$work"
  ( cd "$work" && ASAN_OPTIONS=detect_leaks=1 \
      "$bin/$name" "${options[@]}" -max_total_time="$seconds" corpus \
      >"$work/log" 2>&1 ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  name="${targets[$i]}"
  if wait "${pids[$i]}"; then
    runs_done="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$runs/$name/log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz: $name clean, $runs_done inputs in ${seconds}s"
  else
    failed=1
    echo "fuzz: $name FAILED; log $runs/$name/log; reproduce with:" >&2
    for artifact in "$runs/$name"/crash-* "$runs/$name"/leak-* "$runs/$name"/timeout-* "$runs/$name"/oom-*; do
      [[ -e "$artifact" ]] && echo "  $bin/$name $artifact" >&2
    done
    tail -n 40 "$runs/$name/log" >&2
  fi
done
exit "$failed"
