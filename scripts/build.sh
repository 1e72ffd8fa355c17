#!/usr/bin/env bash
# Configures and builds one flavour into build/<flavour>, with the preset of
# that name in CMakePresets.json: native, asan, windows, fuzz, bench or clang.
# Extra arguments go to the configure step (e.g. -DMIRELLE_TESTS=OFF).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
flavour="${1:-native}"
shift || true
cd "$here"
if ! cmake --list-presets 2>/dev/null | grep -q "^  \"$flavour\""; then
  echo "unknown flavour $flavour; the presets are:" >&2
  cmake --list-presets >&2
  exit 2
fi
cmake --preset "$flavour" "$@" >/dev/null
cmake --build "build/$flavour" -j"${MIRELLE_JOBS:-$(nproc)}"
