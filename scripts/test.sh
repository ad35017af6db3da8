#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   native unit tests (ASan + UBSan) and the layering check, the end-to-end tests under Wine
#   against the 32-bit and the 64-bit Plugin.TBP (each in a fresh private prefix of its own),
#   the fuzz targets briefly, and the reproducibility check of the release package.
# FUZZ_SECONDS sets how long each fuzz target runs (default: TBP_FUZZ_SECONDS in fuzz/CMakeLists.txt).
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
# (The tools' command-line test uses a prefix of its own beside each: <prefix>-tools.)
prefixes=("$TBP_WINEPREFIX" "$TBP_WINEPREFIX64" "$TBP_WINEPREFIX-tools" "$TBP_WINEPREFIX64-tools")
for prefix in "${prefixes[@]}"; do rm -rf "$prefix" "$prefix.lock"; done
# shellcheck source=scripts/display.sh
. scripts/display.sh
cleanup() {
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; done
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
case "$(bitness_32)" in
  native) echo "test.sh: 32-bit programs run natively" ;;
  emulated) echo "test.sh: 32-bit programs run through qemu-user ($(qemu-i386 --version | head -n1))" ;;
esac
win32_filter=()
if ! runs_32bit; then
  warning="WARNING: 32-bit programs cannot run here (see install-deps above): the 32-bit Plugin.TBP was checked by its export table only"
  win32_filter=(-R '^e2e\.script\.export_table$')
fi

# Three lanes side by side, each shown whole when it ends: the 32-bit and the 64-bit Wine suites,
# each in its own prefix with its own wineserver (their tests wait on the player, on Wine and on
# timers far more than they compute), and the rest: the unit tests, the fuzz targets and the
# release build of a fresh clone for the reproducibility check.
lane_log() { echo "$root/build/lane-$1.log"; }
run_lane() {
  local name=$1
  shift
  "$@" >"$(lane_log "$name")" 2>&1
}
native_lane() {
  ctest --preset native &&
    ctest --preset fuzz &&
    scripts/check-reproducible.sh --clone "$root/build/reproducible"
}
echo "test.sh: running the Wine suites and the native lane side by side (logs: build/lane-*.log)"
pids=()
run_lane win32 ctest --preset win32 "${win32_filter[@]}" & pids+=($!)
run_lane win64 ctest --preset win64 & pids+=($!)
run_lane native native_lane & pids+=($!)
lane=0
for name in win32 win64 native; do
  wait "${pids[lane]}" || status=1
  lane=$((lane + 1))
  echo "== $name lane"
  cat "$(lane_log "$name")"
done
# This tree's release (after the suites: it uses their build trees and prefix): the same bytes as
# the clone's.
scripts/check-reproducible.sh --compare "$root/build/reproducible" || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: every test passed"; else echo "test.sh: FAILED"; fi
[ -z "$warning" ] || echo "test.sh: $warning"
exit "$status"
