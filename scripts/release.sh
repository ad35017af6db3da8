#!/usr/bin/env bash
# Makes the release package: OUTPUT_FOLDER/OrvanePlugin-<version>.zip (both builds of
# Plugin.TBP, the tools, the information pages, README.txt, LICENSE.txt, CHANGELOG.txt and
# SHA256SUMS) and OrvanePlugin-<version>.zip.sha256 beside it, and nothing else. The package is
# the same bytes from any clone of the same commit (scripts/check-reproducible.sh proves it):
# its date, in the changelog and in the ZIP's time stamps, is the commit's.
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

# The commit's time dates the package (a tree without git history must set it).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    { echo "== release: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH

step "Building both builds' files (log: build/release.log)"
run cmake --workflow --preset release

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
version=$(sed -n 's/^#define TBP_VERSION_TEXT "\(.*\)"$/\1/p' "$root/build/win64/generated/tbp_version.hpp")
name=OrvanePlugin-$version
stage=$root/build/release-stage
rm -rf "$stage"
run cmake --install "$root/build/win32" --prefix "$stage"
run cmake --install "$root/build/win64" --prefix "$stage"
# What earlier releases into this folder left: packaging leftovers, an older package.
rm -rf "$out/_CPack_Packages" "$out"/OrvanePlugin-*.json "$out"/OrvanePlugin-*.zip "$out"/OrvanePlugin-*.zip.sha256
run cmake -D STAGE="$stage" -D ZIP="$out/$name.zip" -D TOP="$name" -P cmake/package_zip.cmake
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")
step "$out/$name.zip"
cat "$out/$name.zip.sha256"
