#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   native unit tests (ASan + UBSan) and the layering check, the end-to-end tests under Wine
#   against the 32-bit and the 64-bit Plugin.TBP (each in a fresh private prefix of its own),
#   the fuzz targets briefly, and the reproducibility check of the release package.
# FUZZ_SECONDS sets how long each fuzz target runs (default 15).
# 32-bit programs run natively, or through qemu-user where the kernel runs 64-bit code only
# (install-deps.sh sets that up). Where neither works, the 32-bit DLL is checked by its export
# table only, and the run ends with a warning that says so.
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

for preset in native win32 win64 fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

status=0 warning=""
ctest --preset native || status=1
case "$(bitness_32)" in
  native) echo "test.sh: 32-bit programs run natively" ;;
  emulated) echo "test.sh: 32-bit programs run through qemu-user ($(qemu-i386 --version | head -n1))" ;;
esac
# The two Wine suites run side by side, each in its own prefix with its own wineserver: their
# tests wait on the player, on Wine and on timers far more than they compute. Each suite's lines
# are shown whole when it ends.
win32_filter=()
if ! runs_32bit; then
  warning="WARNING: 32-bit programs cannot run here (see install-deps above): the 32-bit Plugin.TBP was checked by its export table only"
  win32_filter=(-R '^e2e\.script\.export_table$')
fi
echo "test.sh: running the 32-bit and the 64-bit end-to-end suites (logs: build/ctest-win32.log, build/ctest-win64.log)"
ctest --preset win32 "${win32_filter[@]}" >build/ctest-win32.log 2>&1 &
win32_pid=$!
ctest --preset win64 >build/ctest-win64.log 2>&1 &
win64_pid=$!
wait "$win32_pid" || status=1
cat build/ctest-win32.log
wait "$win64_pid" || status=1
cat build/ctest-win64.log
FUZZ_SECONDS=${FUZZ_SECONDS:-15} ctest --preset fuzz || status=1
# The release made here and in a fresh clone in another folder: the same bytes.
scripts/check-reproducible.sh "$root/build/reproducible" || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: every test passed"; else echo "test.sh: FAILED"; fi
[ -z "$warning" ] || echo "test.sh: $warning"
exit "$status"
