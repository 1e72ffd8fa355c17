#!/usr/bin/env bash
# Set-up, then every test: native (gcc, then clang), native under ASan/UBSan,
# the Windows build under Wine (with a virtual display for the dialogs), the
# release (zip and deb, checked with lintian among others, and each made
# once more in another folder to prove the same bytes), short fuzz runs and
# the OpenRaster interop check with Krita and MyPaint.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash scripts/setup.sh

echo "== native"
bash scripts/build.sh native
ctest --test-dir build/native --output-on-failure

echo "== native, built with clang"
bash scripts/build.sh clang
ctest --test-dir build/clang --output-on-failure

echo "== native, AddressSanitizer and UBSan"
bash scripts/build.sh asan
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure

echo "== windows (Wine)"
bash scripts/build.sh windows
source scripts/wine-env.sh
# Boot the prefix first, outside CTest, and let its server end: a server kept
# alive would keep Wine's services, and with them CTest's output pipes, open
# for ever. Each test program then starts a server that ends soon after it.
wineboot -u >/dev/null 2>&1 || true
wineserver -w 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
xvfb-run -a ctest --test-dir build/windows --output-on-failure --timeout 900

echo "== release (scripts/release.sh, checked by scripts/check-release.sh)"
bash scripts/release.sh
bash scripts/check-release.sh

echo "== fuzz (short runs on the committed corpora)"
bash scripts/build.sh fuzz
bash scripts/fuzz.sh "${MIRELLE_FUZZ_SECONDS:-60}"  # all targets at once
# Interoperability with OpenRaster programs we did not write: Krita and
# MyPaint, which the set-up installs (about a minute).
echo "== interop (Krita, MyPaint)"
bash scripts/interop.sh
echo "== all tests passed"
