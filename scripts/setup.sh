#!/usr/bin/env bash
# Installs, only when missing, everything the build and the tests need:
# native and mingw-w64 compilers, zlib, GoogleTest, Google Benchmark,
# Wine (32-bit) and Xvfb, the mirelle tool's libraries (libspng for its
# benchmark; minizip for OpenRaster) and ImageMagick (its flatten test),
# plus Debian's TinyXML, libdeflate and libpng sources (every build compiles
# them, TinyXML and libdeflate with our patches) and the zlib and minizip
# sources (for the Windows build); zip, unzip, shared-mime-info and lintian for the release and its checks, and
# libpng-dev for the release's .deb, whose tool links the system's shared
# libpng16 as Debian's packages do (every other build compiles Debian's
# libpng source in); python3-jsonschema for the check of the tool's JSON
# reports against their schema; Krita and MyPaint, the two OpenRaster
# programs scripts/interop.sh checks against (about 100 MB from Debian's
# mirror). It never pins, upgrades or downgrades the system's libpng
# packages.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
third="${MIRELLE_THIRD_PARTY:-$here/build/third_party}"

packages=(
  cmake ninja-build g++ make clang-14 libclang-rt-14-dev dpkg-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  zlib1g-dev libz-mingw-w64-dev
  patch googletest libgtest-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libspng-dev imagemagick
  python3 python3-jsonschema
  libminizip-dev libpng-dev pkg-config
  wine wine32:i386 xvfb xauth locales zip unzip shared-mime-info
  lintian krita mypaint
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

need_i386=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then need_i386=1; fi
need_src=0
if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  need_src=1
fi

if ((${#missing[@]} || need_i386 || need_src)); then
  cmds=()
  ((need_i386)) && cmds+=("dpkg --add-architecture i386")
  if ((need_src)); then
    # Debian 12 keeps its sources in debian.sources; older set-ups in sources.list.
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      cmds+=("sed -i 's/^Types: deb$/Types: deb deb-src/' /etc/apt/sources.list.d/debian.sources")
    else
      cmds+=("sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/mirelle-src.list")
    fi
  fi
  cmds+=("apt-get update")
  # Only what is missing, never removing a package for it.
  cmds+=("DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends --no-remove ${missing[*]}")
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
      sudo="sudo"
    else
      echo "setup: missing system packages; run as root:" >&2
      printf '  %s\n' "${cmds[@]}" >&2
      exit 1
    fi
  fi
  for c in "${cmds[@]}"; do
    echo "+ $c"
    $sudo bash -c "$c" || exit 1
  done
fi

# fetch_debian_source PACKAGE VERSION FOLDER MARKER WHY: Debian's source of
# PACKAGE at exactly VERSION, with Debian's patches applied, into
# $third/FOLDER; fetched again when the copy there lacks MARKER or is of
# another version. WHY says what the version is bound to.
fetch_debian_source() {
  local package="$1" version="$2" folder="$3" marker="$4" why="$5"
  if [[ -f "$third/$folder/$marker" &&
        "$(head -n1 "$third/$folder/debian/changelog" 2>/dev/null)" == "$package ($version)"* ]]; then
    return 0
  fi
  mkdir -p "$third"
  local tmp src
  tmp="$(mktemp -d)"
  if ! (cd "$tmp" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
    echo "setup: cannot fetch Debian's $package source $version ($why);" \
         "apt knows: $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | xargs)" >&2
    rm -rf "$tmp"
    exit 1
  fi
  src="$(find "$tmp" -maxdepth 1 -type d -name "$package-*" | head -n1)"
  if [[ -z "$src" || ! -f "$src/$marker" ]]; then
    echo "setup: Debian's $package source $version has no $marker" >&2
    rm -rf "$tmp"
    exit 1
  fi
  rm -rf "${third:?}/$folder"
  cp -r "$src" "$third/$folder"
  rm -rf "$tmp"
}

# TinyXML: the version our patch (patches/tinyxml) is made for; CMake
# applies that patch onto a copy in each build tree.
fetch_debian_source tinyxml "$(head -n1 "$here/patches/tinyxml/debian-version")" \
  tinyxml tinyxml.cpp "the version patches/tinyxml/parse-limits.patch is made for"
# libpng: compiled into the mirelle tool of every build but the .deb's
# (cmake/Libpng.cmake).
# Bookworm's release version, whose source the mirrors keep (a security
# update's source can leave the mirror before its binary).
fetch_debian_source libpng1.6 "$(head -n1 "$here/patches/libpng/debian-version")" \
  libpng png.c "the version in patches/libpng/debian-version"
# zlib: the Windows build compiles it (cmake/Zlib.cmake) with Debian's own
# options, which its prebuilt mingw zlib lacks. Bookworm's release version.
fetch_debian_source zlib "$(head -n1 "$here/patches/zlib/debian-version")" \
  zlib deflate.c "the version in patches/zlib/debian-version"
# libdeflate: every build compiles its decompression with our patch
# (cmake/Libdeflate.cmake). Bookworm's release version.
fetch_debian_source libdeflate "$(head -n1 "$here/patches/libdeflate/debian-version")" \
  libdeflate lib/deflate_decompress.c "the version in patches/libdeflate/debian-version"
# minizip, for the Windows build of the mirelle tool (Debian has no mingw
# minizip): the very version of the native libminizip-dev, so that both
# builds run the same code.
fetch_debian_source minizip "$(dpkg-query -W -f='${Version}' libminizip-dev)" \
  minizip unzip.c "the version of the installed libminizip-dev"
# A locale with a decimal comma, for the tests that keep the description's
# numbers independent of the locale (they are skipped without one).
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  if [[ $(id -u) -eq 0 ]]; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  fi
fi
echo "setup: ready"
