#!/usr/bin/env bash
# The release: set up, build the Windows and native flavours, then make in
# build/release/
#   MirelleFormat-<version>-win32.zip   MirelleFormat.dll and mirelle.exe
#                                       (stripped), INSTALL.txt, LICENSE,
#                                       THIRD-PARTY-NOTICES.txt, SHA256SUMS
#   mirelle_<version>_<arch>.deb        the Linux tool (cpack)
# The zip holds the same bytes for the same sources in any folder: its files
# carry the time SOURCE_DATE_EPOCH (default: the last commit's), fixed
# permissions, no extra attributes, in a fixed order.
#
#   scripts/release.sh                     both
#   scripts/release.sh --zip-only [ARG...]  the zip only, without the set-up;
#                                          ARGs go to the Windows configure
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
zip_only=0
if [[ "${1:-}" == "--zip-only" ]]; then
  zip_only=1
  shift
fi

((zip_only)) || bash scripts/setup.sh
bash scripts/build.sh windows "$@" >/dev/null
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
out="build/release"
mkdir -p "$out"

if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || echo 0)"
fi
name="MirelleFormat-$version-win32"
stage="$out/$name"
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage"
# strip stamps PE headers with SOURCE_DATE_EPOCH, else the time of day;
# 0 keeps the linker's stamp.
for f in MirelleFormat.dll mirelle.exe; do
  SOURCE_DATE_EPOCH=0 i686-w64-mingw32-strip --strip-all -o "$stage/$f" "build/windows/bin/$f"
done
# Texts with Windows line ends, for the editor's users.
to_crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
sed "s/@VERSION@/$version/g" packaging/windows/INSTALL.txt >"$stage/INSTALL.tmp"
to_crlf "$stage/INSTALL.tmp" "$stage/INSTALL.txt"
rm "$stage/INSTALL.tmp"
to_crlf LICENSE "$stage/LICENSE"
to_crlf THIRD-PARTY-NOTICES.txt "$stage/THIRD-PARTY-NOTICES.txt"
files=(MirelleFormat.dll mirelle.exe INSTALL.txt LICENSE THIRD-PARTY-NOTICES.txt)
(cd "$stage" && sha256sum "${files[@]}" >SHA256SUMS)
files+=(SHA256SUMS)
chmod 0755 "$stage"
for f in "${files[@]}"; do chmod 0644 "$stage/$f"; done
touch -d "@$SOURCE_DATE_EPOCH" "$stage" "${files[@]/#/$stage/}"
# -X: no extra attributes (owners, exact times); -D: no folder entries; UTC
# for zip's local-time stamps.
(cd "$out" && TZ=UTC zip -q -X -D -9 "$name.zip" "${files[@]/#/$name/}")
echo "release: $out/$name.zip"

if ((!zip_only)); then
  bash scripts/build.sh native >/dev/null
  (cd build/native && cpack -G DEB >/dev/null)
  deb="$(ls build/native/packages/mirelle_"$version"_*.deb)"
  cp "$deb" "$out/"
  echo "release: $out/$(basename "$deb")"
fi
