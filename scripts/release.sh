#!/usr/bin/env bash
# The release: set up, build the Windows and native flavours, then make in
# build/release/
#   MirelleFormat-<version>-win32.zip   MirelleFormat.dll and mirelle.exe
#                                       (stripped), INSTALL.txt, LICENSE,
#                                       THIRD-PARTY-NOTICES.txt, SHA256SUMS
#   mirelle_<version>-<revision>_<arch>.deb
#                                       the Linux tool (cpack), from a build
#                                       of its own in build/deb: Debian's
#                                       build flags, the system's shared
#                                       libpng16, the files a Debian package
#                                       carries (cmake/Install.cmake)
# Both hold the same bytes for the same sources in any folder: their files
# carry the time SOURCE_DATE_EPOCH (default: the last commit's); the zip has
# fixed permissions, no extra attributes and a fixed order; the deb's build
# maps the source folder away (-ffile-prefix-map), so that its binary, and
# with it its build ID, does not depend on where it was built.
#
#   scripts/release.sh                     both
#   scripts/release.sh --zip-only [ARG...]  the zip only, without the set-up;
#                                          ARGs go to the Windows configure
#   scripts/release.sh --deb-only          the deb only, without the set-up
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
zip=1 deb=1
case "${1:-}" in
  --zip-only) deb=0; shift ;;
  --deb-only) zip=0; shift ;;
  *) bash scripts/setup.sh ;;
esac
out="build/release"
mkdir -p "$out"
if [[ -z "${SOURCE_DATE_EPOCH:-}" ]]; then
  SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null || echo 0)"
fi
export SOURCE_DATE_EPOCH

make_zip() {
  bash scripts/build.sh windows "$@" >/dev/null
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)"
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
}

# Debian's build flags with all of its hardening (PIE, full RELRO, bind now,
# fortify, stack protector); they map the source folder (this one) to ".".
make_deb() {
  local flags cpp
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cpp="$(dpkg-buildflags --get CPPFLAGS)"
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRELLE_TESTS=OFF
         -DMIRELLE_SYSTEM_LIBPNG=ON -DMIRELLE_DEBIAN_PACKAGE=ON
         "-DCMAKE_C_FLAGS=$(dpkg-buildflags --get CFLAGS) $cpp"
         "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CXXFLAGS) $cpp"
         "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
  # A fresh build: what the build makes from SOURCE_DATE_EPOCH (the man
  # page's date) is not remade when only the time changes.
  rm -rf build/deb
  cmake -S . -B build/deb -G Ninja "${flags[@]}" >/dev/null
  cmake --build build/deb -j"${MIRELLE_JOBS:-$(nproc)}" >/dev/null
  (cd build/deb && cpack -G DEB >/dev/null)
  local built=(build/deb/packages/mirelle_*.deb)
  ((${#built[@]} == 1)) || { echo "release: cpack made ${built[*]}" >&2; exit 1; }
  rm -f "$out"/mirelle_*.deb
  cp "${built[0]}" "$out/"
  echo "release: $out/$(basename "${built[0]}")"
}

if ((zip)); then make_zip "$@"; fi
if ((deb)); then
  # scripts/check-release.sh sets the deb's tool against the tested native
  # build's, which links the libpng built in.
  if ((zip)); then bash scripts/build.sh native >/dev/null; fi
  make_deb
fi
