#!/usr/bin/env bash
# OpenRaster against readers and writers we did not write: Krita, from
# Debian, driven from its command line on a virtual display, and MyPaint's
# own library (Debian's mypaint) run headless by scripts/mypaint_ora.py.
# Both read our .ora files and write their own, which our reader takes back;
# every case of scripts/ora_reference.py (groups, every standard operation,
# text and vector elements, spaced numbers, gamma, a 36-layer stack) is
# rendered by Krita, by MyPaint, by us (`convert` then `flatten`) and by the
# exact reference, and compared. Needs krita, mypaint, Xvfb and the native
# build (scripts/setup.sh installs them; scripts/test.sh runs this).
# Results: docs/INTEROP.md.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

for program in krita Xvfb /usr/lib/mypaint/lib/document.py; do
  if ! command -v "$program" >/dev/null && [[ ! -e "$program" ]]; then
    echo "interop: $program is missing: run scripts/setup.sh" >&2
    exit 1
  fi
done
tool="$here/build/native/bin/mirelle"
[[ -x "$tool" ]] || bash scripts/build.sh native >/dev/null
python=/usr/bin/python3  # MyPaint's library is built for the system's Python
reference() { "$python" "$here/scripts/ora_reference.py" "$@"; }
mypaint() { HOME="$work/mypaint-home" "$python" "$here/scripts/mypaint_ora.py" "$@" 2>>"$work/mypaint.log"; }
started=$SECONDS

work="$(mktemp -d)"
xvfb_pid=""
# MIRELLE_INTEROP_KEEP=1 keeps the folder of every file made, for a look.
trap '[[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null; [[ -n ${MIRELLE_INTEROP_KEEP:-} ]] && echo "interop: files kept in $work" || rm -rf "$work"' EXIT
mkdir -p "$work/mypaint-home"
cd "$work"

# One virtual display for every Krita run: Krita 5.1 does not start without
# one, even for --export (QT_QPA_PLATFORM=offscreen aborts: it asks for xcb
# itself), and one display for all lets the runs go side by side.
display=90
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
Xvfb ":$display" -nolisten tcp -screen 0 640x480x24 >xvfb.log 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"

# krita_export IN OUT: Krita reads IN and exports OUT (.png flattened, .ora
# its own archive), with settings of its own (a fresh HOME) so that runs can
# go side by side. Its exit status is 0 even when it could not read IN, so
# OUT is checked; up to three tries.
krita_export() {
  local home try
  home="$(mktemp -d "$work/krita-home.XXXXXX")"
  mkdir -m 700 "$home/run"
  for try in 1 2 3; do
    HOME="$home" XDG_RUNTIME_DIR="$home/run" timeout 300 \
      krita "$1" --export --export-filename "$2" >>"$home/log" 2>&1 || true
    [[ -s "$2" ]] && return 0
    sleep 1
  done
  echo "interop: krita could not export $1 to $2:"; tail -5 "$home/log"
}
# Runs "$@" in the background, at most six at once (the display's server
# is a background job too: only these are waited for).
jobs_running=()
in_background() {
  if ((${#jobs_running[@]} >= 6)); then
    wait "${jobs_running[0]}" || true
    jobs_running=("${jobs_running[@]:1}")
  fi
  "$@" &
  jobs_running+=($!)
}
all_done() {
  local pid
  for pid in "${jobs_running[@]}"; do wait "$pid" || true; done
  jobs_running=()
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
# The largest difference of premultiplied samples in levels (what shows on
# any background), "-" when B is missing.
levels() { if [[ -s "$2" ]]; then reference diff "$1" "$2" | cut -d' ' -f1; else echo -; fi; }
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then echo "  ok: $1"; else
    echo "  DIFFERS: $1"; { diff <(echo "$2") <(echo "$3") || true; } | sed 's/^/    /'; failures=$((failures + 1)); fi
}
same() {  # same WHAT EXPECTED ACTUAL: a check that says only a difference
  [[ "$2" == "$3" ]] || check "$@"
}
within() {  # within WHAT LIMIT LEVELS
  if [[ "$3" != - && "$3" -le "$2" ]]; then return 0; fi
  echo "  DIFFERS: $1: $3 levels (at most $2 expected)"; failures=$((failures + 1))
}

echo "== interop with $(dpkg-query -W -f='krita ${Version}' krita) and $(dpkg-query -W -f='mypaint ${Version}' mypaint)"
# The example's layers as PNG files, for the documents below and for the
# comparisons of the example's own layers.
"$tool" --quiet export "$here/examples/sample.mirl" sample-ours >/dev/null
declare -A source=([sample]="$here/examples/sample.mirl" [modes]=modes.mirl)
# A document with every blend mode, opacities from 0 to 255 and hidden
# layers: the example's layers packed again through the save sequence.
modes=(darken multiply lighten screen linear-dodge overlay difference subtract)
opacities=(255 200 128 77 254 1 160 230)
args=(sample-ours/00-Sky_Sea.png --name "Sky & Sea" --opacity 255 --blend normal)
for i in "${!modes[@]}"; do
  args+=(sample-ours/01-Sun.png --name "Sun ${modes[$i]}" --opacity "${opacities[$i]}" --blend "${modes[$i]}")
done
args+=(sample-ours/02-Notiz_ber.png --name "Notiz über" --opacity 127 --blend multiply --hidden 9)
"$tool" --quiet pack modes.mirl "${args[@]}" >/dev/null

# A nested stack (a group), which our writer never makes, in a plain zip
# (CMake's): Krita reads it and writes its own.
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

# The cases, and every Krita run at once.
mkdir cases
reference cases cases >cases.list
for doc in sample modes; do
  "$tool" --quiet convert "${source[$doc]}" "$doc.ora" >/dev/null
  in_background krita_export "$doc.ora" "$doc-krita.png"
  in_background krita_export "$doc.ora" "$doc-krita.ora"
done
in_background krita_export group.ora group-krita.ora
while read -r name; do
  in_background krita_export "cases/$name.ora" "cases/$name-krita.png"
done <cases.list
all_done
echo "  ($((SECONDS - started)) s to here: $(($(wc -l <cases.list) + 5)) Krita runs)"

for doc in sample modes; do
  src="${source[$doc]}"
  echo "-- $doc.mirl"
  [[ -d "$doc-ours" ]] || "$tool" --quiet export "$src" "$doc-ours" >/dev/null
  # 1. Krita reads our archive and flattens it.
  "$tool" --quiet flatten "$src" "$doc-merged.png" >/dev/null
  flat="$(differ "$doc-merged.png" "$doc-krita.png")"
  echo "  krita's flattened export against our mergedimage.png: $flat"
  within "krita's flattened export against ours" 1 "$(levels "$doc-merged.png" "$doc-krita.png")"

  # 2. Krita writes its own .ora from ours; our reader takes it back.
  "$tool" convert "$doc-krita.ora" "$doc-krita.mirl" 2>convert.log >/dev/null || {
    echo "interop: our reader refused Krita's archive:"; cat convert.log; exit 1; }
  check "layer count, names, visibility, opacity and blend modes after Krita" \
    "$(layer_lines "$src")" "$(layer_lines "$doc-krita.mirl")"
  "$tool" --quiet export "$doc-krita.mirl" "$doc-back" >/dev/null
  for png in "$doc-ours"/*.png; do
    check "pixels of $(basename "$png") after Krita" "0 pixels differ, at most 0 levels" \
      "$(differ "$png" "$doc-back/$(basename "$png")")"
  done
  if [[ -s convert.log ]]; then sed 's/^/  our reader said: /' convert.log; fi

  # 3. MyPaint reads our archive, flattens it and writes its own.
  mypaint flatten "$doc.ora" "$doc-mypaint.png"
  convert "$doc-mypaint.png" -crop 64x48+0+0 +repage "PNG32:$doc-mypaint.png"
  echo "  mypaint's flattened image against ours: $(differ "$doc-merged.png" "$doc-mypaint.png")"
  mypaint save "$doc.ora" "$doc-mypaint.ora"
  "$tool" convert "$doc-mypaint.ora" "$doc-mypaint.mirl" 2>convert.log >/dev/null || {
    echo "interop: our reader refused MyPaint's archive:"; cat convert.log; exit 1; }
  # MyPaint adds its background as a layer of its own (the bottom one),
  # and has no subtract: it reads krita:subtract as its default, normal.
  check "layers after MyPaint (its background layer aside, subtract as normal)" \
    "$(layer_lines "$src" | sed -n '3,$p' | awk '{$1=""; print}' | sed 's/ subtract$/ normal/')" \
    "$(layer_lines "$doc-mypaint.mirl" | sed -n '4,$p' | awk '{$1=""; print}')"
done
if [[ $(grep -c 'svg:plus' <(unzip -p modes.ora stack.xml)) -gt 0 ]]; then
  echo "  (MyPaint draws modes.mirl's svg:plus as Porter-Duff's plus and its krita:subtract as normal: $(levels modes-merged.png modes-mypaint.png) levels off ours)"
fi

# 4. Krita's group back: isolated by OpenRaster's rule (its opacity is below
# 1), so one layer by default (Krita itself passes it through: see
# docs/INTEROP.md); every layer with --keep-layers.
echo "-- a group, as Krita writes nested stacks"
"$tool" convert group-krita.ora group.mirl 2>convert.log >/dev/null
# Its hidden layer is no part of the composite: kept, hidden, above it.
check "Krita's group read back as one layer, its composite" \
  "$(printf '%s\n' '  layers    3' \
     '    #   name          visible  opacity  blend' \
     '    0   "Sky & Sea"   yes      255      normal' \
     '    1   "Group"       yes      127      normal' \
     '    2   "Notiz über"  no       127      multiply')" \
  "$(layer_lines group.mirl)"
check "the warning names the merge" 1 "$(grep -c 'layer "Sun" of group "Group" merged' convert.log || true)"
"$tool" convert --keep-layers group-krita.ora group-kept.mirl 2>convert.log >/dev/null
check "with --keep-layers, Krita's group flattened in place" \
  "$(printf '%s\n' '  layers    3' \
     '    #   name          visible  opacity  blend' \
     '    0   "Sky & Sea"   yes      255      normal' \
     '    1   "Sun"         yes      102      screen' \
     '    2   "Notiz über"  no       63       multiply')" \
  "$(layer_lines group-kept.mirl)"
check "the warning says the look changes" 1 "$(grep -c 'group "Group" flattened in place' convert.log || true)"
# The note moved by (3, -2): its pixels one row up, three columns right.
"$tool" --quiet export group-kept.mirl group-back >/dev/null
convert sample-ours/02-Notiz_ber.png -roll +3-2 group-expected-note.png
check "the group's layer placed by Krita's offsets" "0 pixels differ, at most 0 levels" \
  "$(differ group-expected-note.png group-back/02-Notiz_ber.png)"

# 5. Every case: levels off (premultiplied samples) between us, Krita,
# MyPaint and the exact reference, by OpenRaster's rules and by each
# program's own reading (Krita: groups isolated only by isolation="isolate";
# MyPaint: svg:plus as Porter-Duff's plus).
echo "-- cases: levels off (ours = convert, then flatten)"
printf '  %-20s %5s %5s %6s %6s %7s %6s  %s\n' case ours/ ours/ krita/ krita/ mypaint/ kept ""
printf '  %-20s %5s %5s %6s %6s %7s %6s\n' "" ref krita ref own ref layers
while read -r name; do
  c="cases/$name"
  reference render "$c.ora" "$c-ref.png"
  reference render "$c.ora" "$c-ref-krita.png" krita
  reference render "$c.ora" "$c-ref-mypaint.png" mypaint
  "$tool" convert "$c.ora" "$c.mirl" 2>"$c.warnings" >/dev/null
  "$tool" --quiet flatten "$c.mirl" "$c-ours.png" >/dev/null
  "$tool" convert --keep-layers "$c.ora" "$c-kept.mirl" 2>"$c.kept-warnings" >/dev/null
  if mypaint flatten "$c.ora" "$c-mypaint.png"; then
    convert "$c-mypaint.png" -crop 24x16+0+0 +repage "PNG32:$c-mypaint.png"
  fi
  ours_ref="$(levels "$c-ref.png" "$c-ours.png")"
  ours_krita="$(levels "$c-krita.png" "$c-ours.png")"
  krita_ref="$(levels "$c-ref.png" "$c-krita.png")"
  krita_own="$(levels "$c-ref-krita.png" "$c-krita.png")"
  mypaint_own="$(levels "$c-ref-mypaint.png" "$c-mypaint.png")"
  raster="$(unzip -p "$c.ora" stack.xml | grep -o '<layer [^>]*src="[^"]*\.png"' | wc -l)"
  kept="$("$tool" open "$c-kept.mirl" | sed -n 's/^  layers *//p')"
  note=""
  [[ $name == linear-light ]] && note="(MyPaint composites it in linear light)"
  [[ $name == op-plus ]] && note="(MyPaint: Porter-Duff plus, $(levels "$c-ref.png" "$c-mypaint.png") off ours)"
  [[ $name == text-and-vector ]] && note="(MyPaint cannot open it)"
  printf '  %-20s %5s %5s %6s %6s %7s %6s  %s\n' "$name" "$ours_ref" "$ours_krita" "$krita_ref" "$krita_own" "$mypaint_own" "$kept/$raster" "$note"
  # We render the stack as the formulas do, rounding once or twice (a
  # merged layer is stored in 8 bits): within 2 levels.
  within "$name: ours against the reference" 2 "$ours_ref"
  # Krita rounds to 8 bits per layer: within 4 levels of its reading.
  within "$name: Krita against the reference of its reading" 4 "$krita_own"
  if [[ $name != linear-light && $name != text-and-vector ]]; then
    within "$name: MyPaint against the reference of its reading" 2 "$mypaint_own"
  fi
  same "$name: --keep-layers keeps every raster layer" "$raster" "$kept"
done <cases.list
# Each merge and each change of look is named.
check "the isolated group's merge named" 1 \
  "$(grep -c 'layers "Shade" and "Glow" of group "Light" merged: the group is isolated' cases/group-isolated.warnings)"
check "the pass-through group keeps its layers, without a warning" 0 "$(grep -c 'warning' cases/group-pass-through.warnings || true)"
check "text and vector layers named as skipped" 2 "$(grep -c 'is skipped' cases/text-and-vector.warnings || true)"
check "the linear-light document named" 1 "$(grep -c 'linear light' cases/linear-light.warnings || true)"
check "--keep-layers names the color-burn layer's change" 1 \
  "$(grep -c '"Top": composite-op "svg:color-burn" has no Mirelle blend mode' cases/op-color-burn.kept-warnings || true)"

echo "== interop: $failures differences ($((SECONDS - started)) s)"
[[ $failures -eq 0 ]]
