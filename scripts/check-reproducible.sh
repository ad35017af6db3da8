#!/usr/bin/env bash
# Checks that the release package is the same bytes from any folder: makes it in one fresh clone
# of the current commit, in a folder of another name and depth, built with the clone's own
# compiler cache (its build/ccache), so that no object of this tree's can stand in for the
# clone's, and checked to write nothing into ~/.cache; then in this tree (an up-to-date tree
# builds nothing new). The ZIP and every file in it must match, and the clone's package must be
# as a user should find it (scripts/check-package.sh: only the ZIP and its .sha256 in the output
# folder, the sums, the text files for Windows, the tools working from the unpacked ZIP). Prints
# the listing and the SHA-256 sums. Uncommitted changes are not in the clone, so run it on a
# clean tree.
#
#   scripts/check-reproducible.sh [WORK_FOLDER]            both steps (default: a new folder in /tmp)
#   scripts/check-reproducible.sh --clone WORK_FOLDER      the clone's release only
#   scripts/check-reproducible.sh --compare WORK_FOLDER    this tree's release, then the comparison
# The test command runs the clone's step beside the Wine suites and compares after them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
steps=(clone compare)
case "${1:-}" in
  --clone | --compare) steps=("${1#--}"); shift ;;
esac
work=${1:-$(mktemp -d /tmp/tbp-reproducible.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
clone="$work/second build/a deeper/src"
# The check's Wine prefixes are its own: their servers, which scripts/wine-run keeps running
# between programs, are stopped when it ends.
stop_wine() {
  local prefix
  for prefix in "$work/wineprefix" "$work/wineprefix64"; do
    if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true; fi
  done
}
trap stop_wine EXIT

release_in_clone() {
  if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible: this tree has uncommitted changes, which the clone will not have" >&2
  fi
  rm -rf "$work/second build" "$work/clone-dist"
  git clone --quiet --no-local "$root" "$clone"
  echo "== Release build in $clone (its own compiler cache)"
  # The clone compiles with the cache a user's clone gets, its own build/ccache. What the release
  # would write into the user's ~/.cache goes into an empty folder instead, which must stay empty:
  # the release writes only into build/ and its output folder. The clone's pages come from a Wine
  # prefix of its own.
  local cache_home="$work/cache-home" written
  rm -rf "$cache_home" && mkdir -p "$cache_home"
  (cd "$clone" && env -u CCACHE_DIR XDG_CACHE_HOME="$cache_home" TBP_WINEPREFIX="$work/wineprefix" \
    TBP_WINEPREFIX64="$work/wineprefix64" scripts/release.sh "$work/clone-dist" >/dev/null)
  written=$(cd "$cache_home" && find . -mindepth 1 -maxdepth 3)
  if [ -n "$written" ] || [ ! -d "$clone/build/ccache" ]; then
    echo "check-reproducible: the release wrote outside build/ and its output folder" \
      "(into ~/.cache:${written:+ }${written:-its compiler cache})" >&2
    exit 1
  fi
  rm -rf "$work/second build" "$cache_home"
}

sums() {  # the SHA-256 of the ZIP, then of every file in it
  local zip=$1 unpacked
  unpacked=$(mktemp -d)
  sha256sum "$zip" | sed 's|  .*/|  |'
  (cd "$unpacked" && unzip -q "$zip" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
  rm -rf "$unpacked"
}

release_here_and_compare() {
  echo "== Release build in $root"
  rm -rf "$work/this-tree"
  "$root/scripts/release.sh" "$work/this-tree" >/dev/null
  local here clone_zip
  here=$(ls "$work"/this-tree/OrvanePlugin-*.zip)
  clone_zip=$(ls "$work"/clone-dist/OrvanePlugin-*.zip 2>/dev/null) ||
    { echo "check-reproducible: the clone's release is missing (run --clone first)" >&2; exit 1; }
  local first second
  first=$(sums "$here")
  second=$(sums "$clone_zip")
  unzip -l "$here"
  echo "$first"
  if [ "$first" != "$second" ]; then
    echo "check-reproducible: the two builds differ:" >&2
    diff <(echo "$first") <(echo "$second") >&2 || true
    exit 1
  fi
  echo "check-reproducible: this tree and the clone gave the same bytes"
  TBP_WINEPREFIX="$work/wineprefix" TBP_WINEPREFIX64="$work/wineprefix64" \
    "$root/scripts/check-package.sh" "$work/clone-dist"
}

for step in "${steps[@]}"; do
  case "$step" in
    clone) release_in_clone ;;
    compare) release_here_and_compare ;;
  esac
done
