#!/usr/bin/env bash
# The main job, on a fresh Debian machine: set up, build the Windows flavour,
# then under Wine, with mirelle.exe loading the real MirelleFormat.dll next to
# it: show the module's reading of the built-in example (info, on the
# module's code inside mirelle.exe), save the built-in sample document
# through the save sequence into build/demo, reopen it through the open
# sequence and show what came back, and flatten it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

echo "== set-up"
bash scripts/setup.sh
echo "== Windows build (build/windows)"
bash scripts/build.sh windows
source scripts/wine-env.sh
echo "== mirelle.exe under Wine, with MirelleFormat.dll next to it"

tool="build/windows/bin/mirelle.exe"
out="build/demo"
mkdir -p "$out"
# One Wine server for the runs below, stopped at the end; a new prefix is
# made first, so that Wine's own first-run notes stay out of the results.
wineserver -p 2>/dev/null || true
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then wineboot -u >/dev/null 2>&1 || true; fi
trap 'wineserver -k 2>/dev/null || true' EXIT

run() {
  echo
  echo "\$ mirelle.exe $*"
  wine "$tool" "$@"
}

run --version
run open examples/sample.mirl
run info examples/sample.mirl
run demo "$out/sample-saved.mirl"
run flatten "$out/sample-saved.mirl" "$out/sample-saved.png" --force
echo
echo "demo: done; files in $out/"
