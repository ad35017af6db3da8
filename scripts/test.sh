#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   native unit tests (ASan + UBSan), end-to-end tests under Wine, and the fuzz targets briefly.
# FUZZ_SECONDS sets how long each fuzz target runs (default 15).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/install-deps.sh

# A fresh private Wine prefix for this run, and one X display for its windows.
export TBP_WINEPREFIX="$root/build/wineprefix-test"
rm -rf "$TBP_WINEPREFIX" "$TBP_WINEPREFIX.lock"
# shellcheck source=scripts/display.sh
. scripts/display.sh
cleanup() {
  WINEPREFIX="$TBP_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  display_stop
}
trap cleanup EXIT
mkdir -p build
display_start "$root/build/test-xvfb.log"

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

status=0
ctest --preset native || status=1
ctest --preset win32 || status=1
FUZZ_SECONDS=${FUZZ_SECONDS:-15} ctest --preset fuzz || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: every test passed"; else echo "test.sh: FAILED"; fi
exit "$status"
