#!/usr/bin/env bash
# Makes the release package: OUTPUT_FOLDER/OrvanePlugin-<version>.zip (both builds of
# Plugin.TBP, the tools, the information pages, README.txt, LICENSE.txt, CHANGELOG.txt,
# BUILDINFO.txt and SHA256SUMS) and OrvanePlugin-<version>.zip.sha256 beside it, and nothing
# else. The package is the same bytes from any clone of the same commit
# (scripts/check-reproducible.sh proves it): its date, in the changelog and in the ZIP's time
# stamps, is the commit's, and BUILDINFO.txt names the commit.
#
#   scripts/release.sh [OUTPUT_FOLDER]      default: dist
#
# It changes nothing on the machine outside the output folder and build/: it checks that the
# packages it needs are installed and says how to install those that are not.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh

# What the release needs (scripts/install-deps.sh installs these and more, as root).
needed=(cmake ninja-build ccache python3 git g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64
  xvfb xauth locales)
runs_32bit && needed+=(wine32:i386)
missing=()
for package in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8' || missing+=("the locale ru_RU.UTF-8")
if [ ${#missing[@]} -gt 0 ]; then
  {
    echo "== release: missing: ${missing[*]}"
    echo "   Install them as root: apt-get install <the packages above> (wine32:i386 needs"
    echo "   'dpkg --add-architecture i386' and 'apt-get update' first); for the locale, enable"
    echo "   ru_RU.UTF-8 in /etc/locale.gen and run locale-gen. Or run scripts/install-deps.sh as"
    echo "   root, which installs all of this and what the tests need (docs/building.md)."
  } >&2
  exit 1
fi

out=$(mkdir -p "${1:-$root/dist}" && cd "${1:-$root/dist}" && pwd)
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

# The commit's time dates the package, and BUILDINFO.txt names the commit (a tree without git
# history must set both).
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
    { echo "== release: not a git checkout: set SOURCE_DATE_EPOCH" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
commit=${TBP_SOURCE_COMMIT:-$(git -C "$root" rev-parse HEAD 2>/dev/null)} ||
  { echo "== release: not a git checkout: set TBP_SOURCE_COMMIT" >&2; exit 1; }
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "== release: WARNING: the tree has uncommitted changes; BUILDINFO.txt names $commit," \
    "which does not hold them" >&2
fi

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
printf '%s\r\n' "Orvane’s plugin $version" "" \
  "Built from the commit $commit" \
  "of the plug-in's source repository, dated $(date -u -d "@$SOURCE_DATE_EPOCH" +%F)." "" \
  "To check this package against its sources, on Debian 12: clone the repository, check out" \
  "that commit and run scripts/release.sh. It makes $name.zip with the same bytes" \
  "as this one (compare the SHA-256 sums); the build does not depend on the folder or the" \
  "machine." >"$stage/BUILDINFO.txt"
# What earlier releases into this folder left: packaging leftovers, an older package.
rm -rf "$out/_CPack_Packages" "$out"/OrvanePlugin-*.json "$out"/OrvanePlugin-*.zip "$out"/OrvanePlugin-*.zip.sha256
run cmake -D STAGE="$stage" -D ZIP="$out/$name.zip" -D TOP="$name" -P cmake/package_zip.cmake
(cd "$out" && sha256sum "$name.zip" >"$name.zip.sha256")
step "$out/$name.zip"
cat "$out/$name.zip.sha256"
if ! git -C "$root" rev-parse -q --verify "refs/tags/v$version" >/dev/null 2>&1; then
  echo "== To tag this release: git tag -a v$version $commit -m \"Orvane’s plugin $version\"" \
    "&& git push origin v$version (docs/release.md)"
fi
