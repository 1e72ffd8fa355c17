#!/usr/bin/env bash
# The Windows build against the native one, in process: the timing program
# of each build (build/bench natively, build/windows and any further Windows
# build directories given) opens and saves the benchmark painting's file,
# ROUNDS times in turn, each process RUNS times pinned to CORE; Wine's
# start-up is outside the figures. Prints each build's median of its
# per-process medians and the ratios to native, and compares the files the
# builds saved byte for byte.
#
#   scripts/bench-windows.sh [CORE] [ROUNDS] [RUNS] [WINDOWS_BUILD_DIR...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
core="${1:-2}" rounds="${2:-5}" runs="${3:-5}"
shift $(( $# < 3 ? $# : 3 ))
builds=("$here/build/windows" "$@")
source "$here/scripts/wine-env.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
native="$here/build/bench/bin/mirelle_sequence_timing"
"$native" --write-painting "$work/painting.mirl"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
run() {  # NAME PROGRAM... : appends "open save" of one process to NAME.txt
  local name="$1"; shift
  taskset -c "$core" "$@" | awk '{ printf "%s ", $3 } END { print "" }' \
    >>"$work/$name.txt"
}
for ((round = 0; round < rounds; ++round)); do
  run native "$native" "$work/painting.mirl" "$runs" "$work/native.mirl"
  for i in "${!builds[@]}"; do
    run "windows$i" wine "${builds[$i]}/bin/mirelle_sequence_timing.exe" \
      "$(winepath -w "$work/painting.mirl")" "$runs" \
      "$(winepath -w "$work/windows$i.mirl")"
  done
done
wineserver -k 2>/dev/null || true

open_native="$(cut -d' ' -f1 "$work/native.txt" | median)"
save_native="$(cut -d' ' -f2 "$work/native.txt" | median)"
echo "native: open $open_native ms, save $save_native ms"
for i in "${!builds[@]}"; do
  open="$(cut -d' ' -f1 "$work/windows$i.txt" | median)"
  save="$(cut -d' ' -f2 "$work/windows$i.txt" | median)"
  same="saved file identical to native"
  cmp -s "$work/native.mirl" "$work/windows$i.mirl" || same="saved file DIFFERS"
  echo "${builds[$i]}: open $open ms ($(awk -v a="$open" -v b="$open_native" \
    'BEGIN { printf "%.3f", a / b }') x native), save $save ms ($(awk \
    -v a="$save" -v b="$save_native" 'BEGIN { printf "%.3f", a / b }') x" \
    "native); $same"
done
