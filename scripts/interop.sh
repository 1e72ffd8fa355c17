#!/usr/bin/env bash
# OpenRaster against a reader we did not write: Krita, from Debian, driven
# from its command line under a virtual display (xvfb-run). Krita reads our
# .ora files (its flattened export against our mergedimage.png; its own .ora
# written from ours, read back by our reader, against what we wrote), and our
# reader reads .ora files that Krita wrote. Needs krita and the native build;
# scripts/test.sh runs this only when Krita is installed. Results:
# docs/INTEROP.md.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

if ! command -v krita >/dev/null; then
  echo "interop: krita is not installed (apt-get install krita); skipped"
  exit 0
fi
tool="$here/build/native/bin/mirelle"
[[ -x "$tool" ]] || bash scripts/build.sh native >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Krita keeps its settings and caches under HOME: a fresh one each run.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$work"

krita_run() {
  # Krita does not start without a display, even for --export. Its exit
  # status is 0 even when it could not read the input, so the outputs are
  # checked below. xvfb-run -a can lose its display to another program
  # starting at the same moment: up to three tries.
  local try
  for try in 1 2 3; do
    if timeout 300 xvfb-run -a krita "$@" >>krita.log 2>&1; then return 0; fi
    sleep 2
  done
  echo "interop: krita $* failed:"; tail -20 krita.log; exit 1
}
# The layer lines of `mirelle open`: name, visibility, opacity, blend mode.
layer_lines() { "$tool" open "$1" | sed -n '/^  layers/,/^  chunks/p' | sed '$d'; }
# Count of pixels that differ, and the largest difference in 8-bit levels.
differ() {
  local count peak
  count="$(compare -metric AE "$1" "$2" null: 2>&1 || true)"
  peak="$(compare -metric PAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)"
  awk -v c="$count" -v p="$peak" 'BEGIN { printf "%s pixels differ, at most %d levels\n", c, p * 255 + 0.5 }'
}
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then echo "  ok: $1"; else
    echo "  DIFFERS: $1"; diff <(echo "$2") <(echo "$3") | sed 's/^/    /'; failures=$((failures + 1)); fi
}

echo "== interop with $(dpkg-query -W -f='krita ${Version}' krita 2>/dev/null || echo krita)"
# A document with every blend mode, opacities from 0 to 255 and hidden
# layers: the example's layers packed again through the save sequence.
"$tool" --quiet export "$here/examples/sample.mirl" parts >/dev/null
modes=(darken multiply lighten screen linear-dodge overlay difference subtract)
opacities=(255 200 128 77 254 1 160 230)
args=(parts/00-Sky_Sea.png --name "Sky & Sea" --opacity 255 --blend normal)
for i in "${!modes[@]}"; do
  args+=(parts/01-Sun.png --name "Sun ${modes[$i]}" --opacity "${opacities[$i]}" --blend "${modes[$i]}")
done
args+=(parts/02-Notiz_ber.png --name "Notiz über" --opacity 127 --blend multiply --hidden 9)
"$tool" --quiet pack modes.mirl "${args[@]}" >/dev/null

for doc in "$here/examples/sample.mirl" modes.mirl; do
  name="$(basename "$doc" .mirl)"
  echo "-- $name.mirl"
  "$tool" --quiet convert "$doc" "$name.ora" >/dev/null
  "$tool" --quiet export "$doc" "$name-ours" >/dev/null

  # 1. Krita reads our archive and flattens it.
  krita_run "$name.ora" --export --export-filename "$name-krita.png"
  merged="$name-merged.png"
  "$tool" --quiet flatten "$doc" "$merged" >/dev/null
  flat="$(differ "$merged" "$name-krita.png")"
  echo "  krita's flattened export against our mergedimage.png: $flat"
  # Both composite in their own arithmetic: one level of rounding apart.
  levels="$(echo "$flat" | sed 's/.*at most \([0-9]*\) levels/\1/')"
  check "krita's flattened export within one level of ours" yes "$([[ $levels -le 1 ]] && echo yes || echo "no: $levels")"

  # 2. Krita writes its own .ora from ours; our reader takes it back.
  krita_run "$name.ora" --export --export-filename "$name-krita.ora"
  "$tool" convert "$name-krita.ora" "$name-krita.mirl" 2>convert.log >/dev/null || {
    echo "interop: our reader refused Krita's archive:"; cat convert.log; exit 1; }
  check "layer count, names, visibility, opacity and blend modes after Krita" \
    "$(layer_lines "$doc")" "$(layer_lines "$name-krita.mirl")"
  "$tool" --quiet export "$name-krita.mirl" "$name-back" >/dev/null
  for png in "$name-ours"/*.png; do
    result="$(differ "$png" "$name-back/$(basename "$png")")"
    check "pixels of $(basename "$png") after Krita" "0 pixels differ, at most 0 levels" "$result"
  done
  if [[ -s convert.log ]]; then sed 's/^/  our reader said: /' convert.log; fi
done

# 3. A nested stack (a group), which our writer never makes: Krita reads it
# from a plain zip (CMake's), writes its own, and our reader flattens
# Krita's in place: the group's opacity passes to its layers.
echo "-- a group, as Krita writes nested stacks"
mkdir -p group/data
cp sample-ours/00-Sky_Sea.png group/data/sky.png
cp sample-ours/01-Sun.png group/data/sun.png
cp sample-ours/02-Notiz_ber.png group/data/note.png
printf 'image/openraster' >group/mimetype
cat >group/stack.xml <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<image version="0.0.5" w="64" h="48">
 <stack>
  <stack name="Group" opacity="0.5">
   <layer name="Notiz über" src="data/note.png" x="3" y="-2" opacity="0.5" visibility="hidden" composite-op="svg:multiply"/>
   <layer name="Sun" src="data/sun.png" opacity="0.8" composite-op="svg:screen"/>
  </stack>
  <layer name="Sky &amp; Sea" src="data/sky.png"/>
 </stack>
</image>
XML
(cd group && cmake -E tar cf ../group.ora --format=zip mimetype stack.xml data)
krita_run group.ora --export --export-filename group-krita.ora
"$tool" convert group-krita.ora group.mirl 2>convert.log >/dev/null
check "Krita's group read back, flattened in place" \
  "$(printf '%s\n' '  layers    3' \
     '    #   name          visible  opacity  blend' \
     '    0   "Sky & Sea"   yes      255      normal' \
     '    1   "Sun"         yes      102      screen' \
     '    2   "Notiz über"  no       63       multiply')" \
  "$(layer_lines group.mirl)"
check "the warning names the group" 1 "$(grep -c 'nested stack <stack> "Group" is flattened in place' convert.log)"
# The note moved by (3, -2): its pixels one row up, three columns right.
"$tool" --quiet export group.mirl group-back >/dev/null
convert sample-ours/02-Notiz_ber.png -roll +3-2 group-expected-note.png
check "the group's layer placed by Krita's offsets" "0 pixels differ, at most 0 levels" \
  "$(differ group-expected-note.png group-back/02-Notiz_ber.png)"

echo "== interop: $failures differences"
[[ $failures -eq 0 ]]
