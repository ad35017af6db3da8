#!/usr/bin/env bash
# Checks that the release package is the same bytes from any folder: makes it in this tree (an
# up-to-date tree builds nothing new), then in one fresh clone of the current commit in a folder
# of another name and depth, built with ccache off so that the compiler really runs; the ZIP and
# every file in it must match. Prints the listing and the SHA-256 sums. Uncommitted changes are
# not in the clone, so run it on a clean tree.
#
#   scripts/check-reproducible.sh [WORK_FOLDER]     default: a new folder under /tmp
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$(mktemp -d /tmp/tbp-reproducible.XXXXXX)}
mkdir -p "$work"
clone="$work/second build/a deeper/src"
trap 'rm -rf "$work/second build"' EXIT

if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "check-reproducible: this tree has uncommitted changes, which the clone will not have" >&2
fi

echo "== Release build in $root"
"$root/scripts/release.sh" "$work/this-tree" >/dev/null
rm -rf "$clone"
git clone --quiet --no-local "$root" "$clone"
echo "== Release build in $clone (ccache off)"
# The clone's pages come from a Wine prefix of its own.
(cd "$clone" && CCACHE_DISABLE=1 TBP_WINEPREFIX="$work/wineprefix" TBP_WINEPREFIX64="$work/wineprefix64" \
  scripts/release.sh "$clone/dist" >/dev/null)
zips=("$(ls "$work"/this-tree/OrvanePlugin-*.zip)" "$(ls "$clone"/dist/OrvanePlugin-*.zip)")

sums() {  # the SHA-256 of the ZIP, then of every file in it
  local zip=$1 unpacked
  unpacked=$(mktemp -d)
  sha256sum "$zip" | sed 's|  .*/|  |'
  (cd "$unpacked" && unzip -q "$zip" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
  rm -rf "$unpacked"
}
first=$(sums "${zips[0]}")
second=$(sums "${zips[1]}")
unzip -l "${zips[0]}"
echo "$first"
if [ "$first" != "$second" ]; then
  echo "check-reproducible: the two builds differ:" >&2
  diff <(echo "$first") <(echo "$second") >&2 || true
  exit 1
fi
echo "check-reproducible: this tree and the clone gave the same bytes"
