#!/usr/bin/env bash
# The largest square document (bench/Squares.h: two layers of SIDE x SIDE
# pixels) that the Windows build opens in its 32-bit process under Wine:
# the timing program of WINDOWS_BUILD_DIR (default build/windows) opens
# each side the search tries, a multiple of STEP from LOW to HIGH, every
# layer checked; the files are written by the native timing program
# (build/bench). Prints each side tried and the largest that opened.
#
#   scripts/largest-square-windows.sh [LOW] [HIGH] [STEP] [WINDOWS_BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
low="${1:-9000}" high="${2:-13000}" step="${3:-250}"
build="${4:-$here/build/windows}"
source "$here/scripts/wine-env.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"; wineserver -k 2>/dev/null || true' EXIT
native="$here/build/bench/bin/mirelle_sequence_timing"
program="$build/bin/mirelle_sequence_timing.exe"

opens() {  # SIDE: whether the Windows build opens the square of SIDE
  local side="$1" file="$work/square.mirl"
  "$native" --write-square "$side" "$file"
  wine "$program" --open-square "$(winepath -w "$file")" "$side" 2>/dev/null
}

# Binary search over the multiples of STEP: the largest that opens.
lo=$((low / step)) hi=$((high / step)) best=0
while ((lo <= hi)); do
  mid=$(((lo + hi) / 2))
  if opens $((mid * step)); then
    best=$((mid * step)); lo=$((mid + 1))
  else
    hi=$((mid - 1))
  fi
done
echo "largest square opened: $best (searched $low to $high in steps of $step)"
