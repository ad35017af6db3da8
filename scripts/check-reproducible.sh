#!/usr/bin/env bash
# Builds the release package twice, from two clones of the current commit in two different
# folders, and checks that the ZIP and every file in it are the same bytes, and that the first
# package is as a user should find it (scripts/check-package.sh: only the ZIP and its .sha256 in
# dist/, sums, text files for Windows, the tools working from the unpacked ZIP). Prints the
# listing and the SHA-256 sums. (Uncommitted changes are not in the clones.)
#
#   scripts/check-reproducible.sh [WORK_FOLDER]     default: a new folder under /tmp
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=${1:-$(mktemp -d /tmp/tbp-reproducible.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work/first" "$work/second build"' EXIT
# Both builds take their information pages from one Wine prefix of their own.
export TBP_WINEPREFIX="$work/wineprefix" TBP_WINEPREFIX64="$work/wineprefix64"

zips=()
for folder in "first/OrvanePlugin" "second build/a deeper/src"; do
  clone="$work/$folder"
  rm -rf "$clone"
  git clone --quiet --no-local "$root" "$clone"
  echo "== Release build in $clone"
  (cd "$clone" && scripts/release.sh "$clone/dist" >/dev/null)
  zips+=("$(ls "$clone"/dist/OrvanePlugin-*.zip)")
done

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
echo "check-reproducible: both builds gave the same bytes"
"$root/scripts/check-package.sh" "$(dirname "${zips[0]}")"
