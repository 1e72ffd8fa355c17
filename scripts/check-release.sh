#!/usr/bin/env bash
# Checks the release that scripts/release.sh made in build/release: the zip's
# entries, checksums, stripped files with the built DLL's exports and
# imports, its mirelle.exe under Wine with its DLL; the deb's fields and
# dependencies, its files, the installed mirelle run from a temporary root,
# its completion and MIME entry; then the proof that the zip, the DLL and
# mirelle.exe are the same bytes when the same sources are built again in
# another folder. Expects scripts/wine-env.sh sourced and a booted prefix.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
out="$here/build/release"
name="MirelleFormat-$version-win32"
zip="$out/$name.zip"
deb="$out/mirelle_${version}_$(dpkg --print-architecture).deb"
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
[[ "$(dpkg-deb -f "$deb" Package Version)" == "Package: mirelle
Version: $version" ]] || fail "deb fields: $(dpkg-deb -f "$deb" Package Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in zlib1g libdeflate0 libminizip1; do
  [[ ", $depends," == *", $library "* ]] || fail "deb does not depend on $library: $depends"
done
# TinyXML (patched) and libpng (the pinned source) are compiled in, so the
# package needs neither of Debian's.
[[ "$depends" != *libtinyxml* ]] || fail "deb depends on a system TinyXML: $depends"
[[ "$depends" != *libpng* ]] || fail "deb depends on a system libpng: $depends"
dpkg -x "$deb" "$work/root"
for f in usr/bin/mirelle usr/share/man/man1/mirelle.1 usr/share/bash-completion/completions/mirelle \
         usr/share/mime/packages/mirelle.xml usr/share/thumbnailers/mirelle.thumbnailer \
         usr/share/doc/mirelle/LICENSE \
         usr/share/doc/mirelle/THIRD-PARTY-NOTICES.txt; do
  [[ -s "$work/root/$f" ]] || fail "deb lacks /$f"
done
installed="$work/root/usr/bin/mirelle"
[[ "$("$installed" --version)" == "mirelle $version (module linked in)" ]] || fail "installed --version"
"$installed" info examples/sample.mirl >"$work/info.txt" || fail "installed mirelle info failed"
grep -q "^  canvas    64 x 48$" "$work/info.txt" || fail "installed mirelle info: $(cat "$work/info.txt")"
# Its PNG files come from the libpng built in, not from a library of the system.
if objdump -p "$installed" | grep -q 'NEEDED.*libpng'; then fail "installed mirelle links a system libpng"; fi
"$installed" -q flatten examples/sample.mirl "$work/flat.png" || fail "installed mirelle flatten failed"
"$installed" -q pack "$work/packed.mirl" "$work/flat.png" || fail "installed mirelle pack of its own PNG failed"
grep -q "^  canvas    64 x 48$" <("$installed" info "$work/packed.mirl") || fail "installed mirelle: the packed PNG"
grep -q '^\.SH SUBCOMMANDS' "$work/root/usr/share/man/man1/mirelle.1" || fail "man page without subcommands"
complete_line() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _mirelle; echo "${COMPREPLY[*]}"' _ \
    "$work/root/usr/share/bash-completion/completions/mirelle" "$@"
}
[[ "$(complete_line mirelle fl)" == flatten ]] || fail "completion of 'mirelle fl': $(complete_line mirelle fl)"
# The completion offers exactly the subcommands that --help lists.
listed="$("$installed" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p' | xargs)"
[[ "$(complete_line mirelle '')" == "$listed" ]] \
  || fail "completion offers '$(complete_line mirelle '')', --help lists '$listed'"
XDG_DATA_DIRS="$work/root/usr/share" update-mime-database "$work/root/usr/share/mime"
grep -qx 'application/x-mirelle:\*\.mirl' <(cut -d: -f2- "$work/root/usr/share/mime/globs2") \
  || fail "MIME database without *.mirl"
grep -q 'application/x-mirelle' "$work/root/usr/share/mime/magic" || fail "MIME database without the magic"
echo "deb: fields, dependencies ($depends), files, the installed mirelle, completion, MIME entry: ok"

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
