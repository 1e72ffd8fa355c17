#!/usr/bin/env bash
# Checks the release that scripts/release.sh made in build/release: the zip's
# entries, checksums, stripped files with the built DLL's exports and
# imports, its mirelle.exe under Wine with its DLL; the deb's fields,
# description and dependencies, lintian's verdict (no error, no warning),
# its files, the installed mirelle run from a temporary root with the
# system's libpng, writing the same PNG and .mirl bytes as the native build's
# with the libpng built in, its completion and MIME entry; what `cmake
# --install` of the native build says about the MIME type; then the proof
# that the zip, the DLL, mirelle.exe and the deb are the same bytes when the
# same sources are built again in another folder. Expects
# scripts/wine-env.sh sourced, a booted prefix and build/native built.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
out="$here/build/release"
name="MirelleFormat-$version-win32"
zip="$out/$name.zip"
debs=("$out"/mirelle_"$version"-*_"$(dpkg --print-architecture)".deb)
deb="${debs[0]}"
work="$(mktemp -d)"
trap '[[ -n "${MIRELLE_KEEP_CHECK:-}" ]] || rm -rf "$work"' EXIT
fail() { echo "check-release: $*" >&2; exit 1; }

echo "-- $zip"
expected="$name/MirelleFormat.dll
$name/mirelle.exe
$name/INSTALL.txt
$name/LICENSE
$name/THIRD-PARTY-NOTICES.txt
$name/SHA256SUMS"
[[ "$(unzip -Z1 "$zip")" == "$expected" ]] || fail "zip entries: $(unzip -Z1 "$zip" | xargs)"
unzip -q "$zip" -d "$work/zip"
(cd "$work/zip/$name" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
for f in MirelleFormat.dll mirelle.exe; do
  if i686-w64-mingw32-objdump -t "$work/zip/$name/$f" | grep -q '^\['; then
    fail "$f is not stripped"
  fi
done
# The editor sees the same exports and imports as in the tested DLL.
tables() { i686-w64-mingw32-objdump -p "$1" | sed -n '/^The Import Tables/,/^The Function Table/p;/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -v -i 'time\|^\s*vma:'; }
diff <(tables build/windows/bin/MirelleFormat.dll) <(tables "$work/zip/$name/MirelleFormat.dll") \
  || fail "the stripped DLL's exports or imports differ from the built one's"
grep -q "^Version $version" "$work/zip/$name/INSTALL.txt" || fail "INSTALL.txt names no version $version"
shown="$(wine "$work/zip/$name/mirelle.exe" --version | tr -d '\r')"
[[ "$shown" == "mirelle $version (MirelleFormat.dll $version.0.0)" ]] || fail "mirelle.exe --version: $shown"
cp examples/sample.mirl "$work/zip/$name/"
(cd "$work/zip/$name" && wine mirelle.exe open sample.mirl >"$work/open.txt") || fail "mirelle.exe open failed"
grep -q "0 buffers and 0 handles still held" "$work/open.txt" || fail "mirelle.exe open: $(cat "$work/open.txt")"
echo "zip: entries, checksums, stripped files, exports and imports, mirelle.exe with its DLL: ok"

echo "-- $deb"
((${#debs[@]} == 1)) && [[ -f "$deb" ]] || fail "not one deb of version $version in $out: ${debs[*]}"
[[ "$(dpkg-deb -f "$deb" Package)" == mirelle ]] || fail "deb package: $(dpkg-deb -f "$deb" Package)"
deb_version="$(dpkg-deb -f "$deb" Version)"
[[ "$deb_version" == "$version"-[0-9]* && "$deb" == *"_${deb_version}_"* ]] \
  || fail "deb version $deb_version for $version in $(basename "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
# The tool links Debian's zlib, minizip and libpng, so that their security
# updates reach it; TinyXML and libdeflate (patched) are compiled in.
for library in zlib1g libminizip1 libpng16-16; do
  [[ ", $depends," == *", $library "* ]] || fail "deb does not depend on $library: $depends"
done
[[ "$depends" != *libtinyxml* ]] || fail "deb depends on a system TinyXML: $depends"
[[ "$depends" != *libdeflate* ]] || fail "deb depends on a system libdeflate: $depends"
# Every tag lintian finds, overridden ones too (with the reason the
# package's override gives); no error and no warning may remain.
lintian --fail-on none --display-info --show-overrides "$deb" >"$work/lintian.txt" 2>/dev/null \
  || fail "lintian failed on $(basename "$deb")"
echo "lintian $(lintian --print-version):"
sed 's/^/  /' "$work/lintian.txt"
! grep -q '^[EW]: ' "$work/lintian.txt" || fail "lintian found errors or warnings in $(basename "$deb")"
dpkg -x "$deb" "$work/root"
doc=usr/share/doc/mirelle
for f in usr/bin/mirelle usr/share/man/man1/mirelle.1.gz usr/share/bash-completion/completions/mirelle \
         usr/share/mime/packages/mirelle.xml usr/share/thumbnailers/mirelle.thumbnailer \
         $doc/copyright $doc/changelog.Debian.gz $doc/changelog.gz usr/share/lintian/overrides/mirelle; do
  [[ -s "$work/root/$f" ]] || fail "deb lacks /$f"
done
# gzip -9n: maximum compression (2), no name and no time in the header.
for f in usr/share/man/man1/mirelle.1.gz $doc/changelog.Debian.gz $doc/changelog.gz; do
  [[ "$(od -An -tx1 -N10 "$work/root/$f" | xargs)" == "1f 8b 08 00 00 00 00 00 02 03" ]] \
    || fail "/$f is not gzip -9n: $(od -An -tx1 -N10 "$work/root/$f")"
done
installed="$work/root/usr/bin/mirelle"
[[ "$("$installed" --version)" == "mirelle $version (module linked in)" ]] || fail "installed --version"
objdump -p "$installed" | grep -q 'NEEDED *libpng16\.so\.16$' || fail "installed mirelle does not link libpng16.so.16"
"$installed" info examples/sample.mirl >"$work/info.txt" || fail "installed mirelle info failed"
grep -q "^  canvas    64 x 48$" "$work/info.txt" || fail "installed mirelle info: $(cat "$work/info.txt")"
# The system's libpng writes and reads as the one the tests ran with.
native=build/native/bin/mirelle
[[ -x "$native" ]] || fail "no $native to set the installed mirelle against (scripts/build.sh native)"
for tool in native installed; do
  program="$native"
  [[ "$tool" == installed ]] && program="$installed"
  mkdir -p "$work/$tool"
  "$program" -q flatten examples/sample.mirl "$work/$tool/flat.png" || fail "$tool mirelle flatten failed"
  "$program" -q export examples/sample.mirl "$work/$tool/layers" || fail "$tool mirelle export failed"
  "$program" -q thumbnail examples/sample.mirl "$work/$tool/thumb.png" --size 32 || fail "$tool mirelle thumbnail failed"
  "$program" -q pack "$work/$tool/packed.mirl" "$work/native/flat.png" "$work/native/layers/01-Sun.png" \
    || fail "$tool mirelle pack of PNG files failed"
  "$program" -q convert examples/sample.mirl "$work/$tool/sample.ora" || fail "$tool mirelle convert to .ora failed"
done
diff -r "$work/native" "$work/installed" >/dev/null \
  || fail "the installed mirelle (system libpng) and $native (libpng built in) wrote different files"
grep -q "^  canvas    64 x 48$" <("$installed" info "$work/installed/packed.mirl") || fail "installed mirelle: the packed PNG"
complete_line() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mirelle; echo "${COMPREPLY[*]}"' _ \
    "$work/root/usr/share/bash-completion/completions/mirelle" "$@"
}
[[ "$(complete_line mirelle fl)" == flatten ]] || fail "completion of 'mirelle fl': $(complete_line mirelle fl)"
# The completion offers exactly the subcommands that --help lists, and the
# package's description names each of them, in lines of at most 80 columns.
listed="$("$installed" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | xargs)"
[[ "$(complete_line mirelle '')" == "help $listed" ]] \
  || fail "completion offers '$(complete_line mirelle '')', --help lists '$listed' (and help)"
man_page="$(zcat "$work/root/usr/share/man/man1/mirelle.1.gz")"
for subcommand in $listed; do
  grep -qF ".SS \"mirelle $subcommand\"" <<<"$man_page" || fail "the man page does not describe $subcommand"
done
description="$(dpkg-deb -f "$deb" Description)"
for subcommand in $listed; do
  grep -q "^  - $subcommand: " <<<"$description" || fail "the deb's description does not name $subcommand"
done
! awk 'length > 80' <<<"$description" | grep -q . || fail "deb description lines over 80 columns"
XDG_DATA_DIRS="$work/root/usr/share" update-mime-database "$work/root/usr/share/mime"
grep -qx 'application/x-mirelle:\*\.mirl' <(cut -d: -f2- "$work/root/usr/share/mime/globs2") \
  || fail "MIME database without *.mirl"
grep -q 'application/x-mirelle' "$work/root/usr/share/mime/magic" || fail "MIME database without the magic"
grep -qx 'application/x-mirelle:image-x-generic' "$work/root/usr/share/mime/generic-icons" \
  || fail "MIME database without the generic icon"
echo "deb: fields, description, dependencies ($depends), lintian, files, the installed mirelle" \
     "(the same files as $native), completion, MIME entry: ok"

echo "-- cmake --install build/native --prefix ~/.local"
home="$work/home"
HOME="$home" XDG_DATA_HOME="" cmake --install build/native --prefix "$home/.local" >"$work/install.txt" \
  || fail "cmake --install failed: $(cat "$work/install.txt")"
grep '^-- mirelle: ' "$work/install.txt" | sed 's/^/  /'
grep -q "^-- mirelle: registered application/x-mirelle (\*\.mirl): update-mime-database $home/.local/share/mime$" \
  "$work/install.txt" || fail "cmake --install did not register the MIME type"
grep -qx 'application/x-mirelle:\*\.mirl' <(cut -d: -f2- "$home/.local/share/mime/globs2") \
  || fail "the prefix's MIME database lacks *.mirl"
grep -q "thumbnailer in $home/.local/share/thumbnailers" "$work/install.txt" \
  || fail "cmake --install did not say where the thumbnailer is"
echo "install: the MIME database of the prefix updated, the thumbnailer found there: ok"

echo "-- the same bytes from another folder"
other="$work/elsewhere/second-clone"
mkdir -p "$other/build"
git ls-files -z --cached --others --exclude-standard | (tar --null -cf - -T - 2>/dev/null) | tar -xf - -C "$other"
cp -r "${MIRELLE_THIRD_PARTY:-build/third_party}" "$other/build/third_party"
epoch="$(git log -1 --format=%ct 2>/dev/null || echo 0)"
started=$(date +%s)
# Without the tests, which do not go into the zip: the second build is then
# the DLL, the tool and their libraries only.
SOURCE_DATE_EPOCH="$epoch" bash "$other/scripts/release.sh" --zip-only -DMIRELLE_TESTS=OFF >/dev/null
for f in "$name.zip" "$name/MirelleFormat.dll" "$name/mirelle.exe"; do
  cmp "$out/$f" "$other/build/release/$f" || fail "$f differs between $here and $other"
done
echo "reproducible: $name.zip, MirelleFormat.dll and mirelle.exe identical when built in" \
     "$other ($(( $(date +%s) - started ))s for the second Windows build)"
started=$(date +%s)
SOURCE_DATE_EPOCH="$epoch" bash "$other/scripts/release.sh" --deb-only >/dev/null
cmp "$deb" "$other/build/release/$(basename "$deb")" || fail "$(basename "$deb") differs between $here and $other"
echo "reproducible: $(basename "$deb") identical when built in $other" \
     "($(( $(date +%s) - started ))s for the second deb build)"
