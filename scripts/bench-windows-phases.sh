#!/usr/bin/env bash
# Where the Windows build's open and save spend their time against the
# native build's, in process: each program's `mirelle_sequence_timing
# --phases` on the benchmark painting's file, ROUNDS processes of RUNS
# opens and saves each, taken in turn, every process pinned to CORE. Prints
# each phase's median of the per-process medians for every program, and
# each program's ratio to the first and its difference in milliseconds.
#
#   scripts/bench-windows-phases.sh [CORE] [ROUNDS] [RUNS] [PROGRAM...]
#
# PROGRAM: `native` (build/bench) or a Windows build directory, either
# optionally followed by `:kept` or `:fresh` for whether our editor keeps
# the memory of released buffers (default: the editor's own choice).
# Default programs: native build/windows.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
core="${1:-2}" rounds="${2:-3}" runs="${3:-5}"
shift $(( $# < 3 ? $# : 3 ))
programs=("$@")
((${#programs[@]})) || programs=(native "$here/build/windows")
source "$here/scripts/wine-env.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
native="$here/build/bench/bin/mirelle_sequence_timing"
"$native" --write-painting "$work/painting.mirl"

for ((round = 0; round < rounds; ++round)); do
  for i in "${!programs[@]}"; do
    program="${programs[$i]}" buffers=""
    if [[ "$program" == *:kept || "$program" == *:fresh ]]; then
      buffers="${program##*:}" program="${program%:*}"
    fi
    if [[ "$program" == native ]]; then
      MIRELLE_TIMING_BUFFERS="$buffers" taskset -c "$core" "$native" \
        --phases "$work/painting.mirl" "$runs" >"$work/$i.$round"
    else
      MIRELLE_TIMING_BUFFERS="$buffers" taskset -c "$core" wine \
        "$program/bin/mirelle_sequence_timing.exe" --phases \
        "$(winepath -w "$work/painting.mirl")" "$runs" >"$work/$i.$round"
    fi
  done
done
wineserver -k 2>/dev/null || true

# Per program: "phase median" over the rounds; then one table.
for i in "${!programs[@]}"; do
  cat "$work/$i".* | awk '{ v[$1] = v[$1] " " $2; if (!($1 in seen)) {
      seen[$1] = 1; order[++n] = $1 } }
    END { for (k = 1; k <= n; ++k) print order[k], v[order[k]] }' |
    while read -r phase values; do
      echo "$phase $(tr ' ' '\n' <<<"$values" | sort -n |
        awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
    done >"$work/median.$i"
done
header="phase"
for program in "${programs[@]}"; do header+=" | $program"; done
for program in "${programs[@]:1}"; do header+=" | ratio, ms more: $program"; done
echo "$header"
awk -v count="${#programs[@]}" '
  FNR == 1 { ++file }
  { if (!($1 in seen)) { seen[$1] = 1; order[++n] = $1 }; ms[$1, file] = $2 }
  END {
    for (k = 1; k <= n; ++k) {
      phase = order[k]; base = ms[phase, 1]; line = phase; shown = 0
      for (p = 1; p <= count; ++p) {
        line = line sprintf(" | %.2f", ms[phase, p])
        if (ms[phase, p] > 0.05) shown = 1
      }
      for (p = 2; p <= count; ++p) {
        value = ms[phase, p]
        line = line sprintf(" | %s, %+.2f",
          base > 0.05 ? sprintf("%.3f", value / base) : "-", value - base)
      }
      if (shown) print line  # requests that took no time are left out
    }
  }' $(for i in "${!programs[@]}"; do echo "$work/median.$i"; done)
