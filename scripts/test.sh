#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   native unit tests (ASan + UBSan) and the layering check, the end-to-end tests under Wine
#   against the 32-bit and the 64-bit Plugin.TBP (each in a fresh private prefix of its own),
#   the fuzz targets briefly, and the reproducibility check of the release package.
# FUZZ_SECONDS sets how long each fuzz target runs (default 15).
# On a kernel that runs no 32-bit programs, 32-bit Wine cannot start: the 32-bit DLL is then
# checked by its export table only, and the run says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/install-deps.sh
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh

# Fresh private Wine prefixes for this run, and one X display for their windows.
export TBP_WINEPREFIX="$root/build/wineprefix-test" TBP_WINEPREFIX64="$root/build/wineprefix64-test"
rm -rf "$TBP_WINEPREFIX" "$TBP_WINEPREFIX.lock" "$TBP_WINEPREFIX64" "$TBP_WINEPREFIX64.lock"
# shellcheck source=scripts/display.sh
. scripts/display.sh
cleanup() {
  WINEPREFIX="$TBP_WINEPREFIX" wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX="$TBP_WINEPREFIX64" wineserver -k >/dev/null 2>&1 || true
  display_stop
}
trap cleanup EXIT
mkdir -p build
display_start "$root/build/test-xvfb.log"

jobs=$(nproc)
for preset in native win32 win64 fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

status=0
ctest --preset native || status=1
if runs_32bit; then
  ctest --preset win32 || status=1
else
  echo "test.sh: this kernel runs no 32-bit programs: the 32-bit Plugin.TBP is checked by its"
  echo "         export table only; its end-to-end tests need a kernel with 32-bit support"
  ctest --preset win32 -R '^e2e\.script\.export_table$' || status=1
fi
ctest --preset win64 || status=1
FUZZ_SECONDS=${FUZZ_SECONDS:-15} ctest --preset fuzz || status=1
# Two release builds from two clones in two folders: the same bytes.
scripts/check-reproducible.sh "$root/build/reproducible" || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: every test passed"; else echo "test.sh: FAILED"; fi
exit "$status"
