#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest:
#   native unit tests (ASan + UBSan), the end-to-end tests and the Pascal host under Wine against
#   the 32-bit and the 64-bit Plugin.TBP (each in a fresh private prefix of its own), the fuzz
#   targets briefly, the layering check in each of those trees and in the benchmarks' (each checks
#   the sources it compiles), and the reproducibility check of the release package.
# FUZZ_SECONDS sets how long each fuzz target runs (default: TBP_FUZZ_SECONDS in fuzz/CMakeLists.txt).
# 32-bit programs run natively, or through qemu-user where the kernel runs 64-bit code only
# (install-deps.sh sets that up). Where neither works, the 32-bit DLL is checked by its export
# table only, and the run ends with a warning that says so.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
started=$SECONDS
scripts/install-deps.sh
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh

# Fresh private Wine prefixes for this run, and an X display for the steps outside the Wine lanes.
export TBP_WINEPREFIX="$root/build/wineprefix-test" TBP_WINEPREFIX64="$root/build/wineprefix64-test"
# (Beside each: <prefix>-tools for the tools' command-line test, <prefix>-ru for the suites that
# run under ru_RU.)
prefixes=()
for prefix in "$TBP_WINEPREFIX" "$TBP_WINEPREFIX64"; do prefixes+=("$prefix" "$prefix-tools" "$prefix-ru"); done
for prefix in "${prefixes[@]}"; do rm -rf "$prefix" "$prefix.lock"; done
# shellcheck source=scripts/display.sh
. scripts/display.sh
pids=()
cleanup() {
  # Lanes still running (the script stopped early): their commands, then the lanes themselves.
  # Only the lanes are waited for: the display's server is a child too, and runs until stopped.
  for pid in "${pids[@]}"; do pkill -TERM -P "$pid" 2>/dev/null || true; kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for prefix in "${prefixes[@]}"; do WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; done
  display_stop
}
trap cleanup EXIT
mkdir -p build
display_start "$root/build/test-xvfb.log"

status=0 warning=""
case "$(bitness_32)" in
  native) echo "test.sh: 32-bit programs run natively" ;;
  emulated) echo "test.sh: 32-bit programs run through qemu-user ($(qemu-i386 --version | head -n1))" ;;
esac
win32_filter=() win32_env=()
if ! runs_32bit; then
  warning="WARNING: 32-bit programs cannot run here (see install-deps above): the 32-bit Plugin.TBP was checked by its export table only"
  win32_filter=(-R '^e2e\.script\.export_table$')
fi
# Under the emulator the tests that repeat a cycle many times repeat it fewer times.
[ "$(bitness_32)" = emulated ] && win32_env=(TBP_32BIT_EMULATED=1)
# The Pascal host's toolchain, built once per machine: without it the Wine lanes leave the
# Pascal host's suite out, and the run ends with a warning.
pascal_filter=() pascal_warning=""
if ! scripts/pascal-toolchain.sh; then
  pascal_filter=(-E '^pascal\.')
  pascal_warning="WARNING: the Pascal toolchain could not be built (see above): the Pascal host's suites did not run"
fi

for preset in native win32 win64 fuzz bench; do cmake --preset "$preset" >/dev/null; done

# Three lanes side by side, each shown whole when it ends. A Wine suite starts as soon as its
# tree is built: its tests wait on the player, on Wine and on timers far more than they compute,
# so the other trees build meanwhile. The longer suite's tree builds first (the 32-bit one where
# it runs emulated, else the 64-bit one); the native lane then builds and runs the unit tests,
# the fuzz targets, the benchmarks' tree's layering check (that tree needs no build for it) and
# the release build of a fresh clone for the reproducibility check.
lane_log() { echo "$root/build/lane-$1.log"; }
elapsed() { printf '%d min %02d s' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)); }
build() {  # PRESET [TARGET]: builds a tree; its log is shown only when the build fails
  echo "test.sh: building $1${2:+ ($2)} ($(elapsed))"
  cmake --build --preset "$1" ${2:+--target "$2"} >"$root/build/build-$1.log" 2>&1 ||
    { cat "$root/build/build-$1.log"; echo "test.sh: the $1 build failed"; return 1; }
}
suite() {  # PRESET: builds the tree, then runs its suite in the background
  build "$1" || exit 1
  echo "test.sh: the $1 suite starts ($(elapsed))"
  local run=(ctest --preset "$1" "${pascal_filter[@]}")
  [ "$1" = win32 ] && run=(env "${win32_env[@]}" ctest --preset win32 "${win32_filter[@]}" "${pascal_filter[@]}")
  # Each Wine lane has an X display of its own: a test that looks for windows at the X level
  # never sees the other lane's. (Stopping the lane stops its display: both are its children.)
  (
    unset DISPLAY
    display_start "$root/build/xvfb-$1.log" || exit 1
    status=0
    "${run[@]}" || status=$?
    display_stop
    exit "$status"
  ) >"$(lane_log "$1")" 2>&1 &
  pids+=($!)
}
native_lane() {
  build native && ctest --preset native &&
    build fuzz && ctest --preset fuzz &&
    ctest --preset bench &&
    scripts/check-reproducible.sh --clone "$root/build/reproducible"
}

if [ "$(bitness_32)" = emulated ]; then
  suite win32
  suite win64
else
  # The 64-bit suite plays the 32-bit player stand-in too (a player of the other bitness).
  build win32 fakeamp || exit 1
  suite win64
  suite win32
fi
echo "test.sh: the native lane starts ($(elapsed))"
native_lane >"$(lane_log native)" 2>&1 || status=1
echo "== native lane ($(elapsed))"
cat "$(lane_log native)"
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
pids=()
for name in win32 win64; do
  echo "== $name lane"
  cat "$(lane_log "$name")"
done
# This tree's release (after the suites: it uses their build trees and prefix): the same bytes as
# the clone's.
scripts/check-reproducible.sh --compare "$root/build/reproducible" || status=1
if [ "$status" -eq 0 ]; then echo "test.sh: every test passed ($(elapsed))"; else echo "test.sh: FAILED ($(elapsed))"; fi
[ -z "$warning" ] || echo "test.sh: $warning"
[ -z "$pascal_warning" ] || echo "test.sh: $pascal_warning"
exit "$status"
