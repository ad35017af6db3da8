#!/usr/bin/env bash
# Makes the release package dist/OrvanePlugin-<version>.zip: both builds of Plugin.TBP, the
# tools, the information pages, README.txt, LICENSE, CHANGELOG.md and SHA256SUMS. The package is
# the same bytes from any clone of the same commit (scripts/check-reproducible.sh proves it).
#
#   scripts/release.sh [OUTPUT_FOLDER]      default: dist
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)
scripts/install-deps.sh >&2
mkdir -p build
log=$root/build/release.log
: >"$log"
step() { echo "== $*"; }
run() {
  if ! "$@" >>"$log" 2>&1; then
    cat "$log" >&2
    echo "== release: failed: $* (log: $log)" >&2
    exit 1
  fi
}

for preset in win32 win64; do
  step "Building the $preset files (log: build/release.log)"
  run cmake --preset "$preset"
  run cmake --build --preset "$preset" --target Plugin tbphost fakeamp -j "$(nproc)"
done

# The pages come from the real DLL, through tbphost under Wine, on one display of their own.
# shellcheck source=scripts/display.sh
. scripts/display.sh
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh
pages=$root/build/info-pages
rm -rf "$pages"
if runs_32bit; then page_build=$root/build/win32; else page_build=$root/build/win64; fi
prefix=${TBP_WINEPREFIX:-$root/build/wineprefix}
[ "$page_build" = "$root/build/win64" ] && prefix=${TBP_WINEPREFIX64:-$root/build/wineprefix64}
finish() {
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  display_stop
}
trap finish EXIT
display_start "$root/build/release-xvfb.log"
step "Writing the information pages"
run scripts/write-info-pages.sh "$pages" "$page_build"

step "Packing"
run cmake --preset win64 -D TBP_INFO_PAGES_DIR="$pages"
projects="$root/build/win32;OrvanePlugin;ALL;/;$root/build/win64;OrvanePlugin;ALL;/"
run cpack --config "$root/build/win64/CPackConfig.cmake" -B "$out" \
  -D CPACK_INSTALL_CMAKE_PROJECTS="$projects" -D CPACK_PACKAGE_DIRECTORY="$out"
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^#define TBP_VERSION_TEXT "\(.*\)"$/\1/p' "$root/build/win64/generated/tbp_version.hpp")
zip=$out/OrvanePlugin-$version.zip
[ -f "$zip" ] || { echo "== release: $zip was not written (log: $log)" >&2; exit 1; }
step "$zip"
sha256sum "$zip" | sed 's|  .*/|  |'
