#!/usr/bin/env bash
# Configures and builds one flavour: native, asan, windows or fuzz.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-native}"
shift || true
case "$flavour" in
  native)  args=() ;;
  asan)    args=(-DMIRELLE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  windows) args=(-DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release) ;;
  fuzz)    args=(-DMIRELLE_FUZZ=ON -DMIRELLE_TESTS=OFF -DCMAKE_C_COMPILER=clang-14
                 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  bench)   args=(-DMIRELLE_BENCH=ON -DMIRELLE_TESTS=OFF -DCMAKE_BUILD_TYPE=Release) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake -S "$here" -B "$here/build/$flavour" -G Ninja "${args[@]}" "$@" >/dev/null
cmake --build "$here/build/$flavour" -j"$(nproc)"
