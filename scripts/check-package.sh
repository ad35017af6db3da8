#!/usr/bin/env bash
# Checks a release package as a user meets it: the folder it came in holds only the ZIP and its
# .sha256, the sums check, the files a Windows user opens have an extension and CR LF line ends,
# the changelog ships a dated section for the version and no builders' lines, BUILDINFO.txt
# names the commit, and the tools of the unpacked ZIP work
# with no arguments: tools/x86/tbphost.exe info under 32-bit Wine (where this machine runs
# 32-bit programs) and tools/x64/tbphost.exe info under 64-bit Wine.
#
#   scripts/check-package.sh DIST_FOLDER
#
# TBP_WINEPREFIX / TBP_WINEPREFIX64 pick the Wine prefixes as for scripts/wine-run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/bitness.sh
. "$here/bitness.sh"
dist=$(cd "${1:?usage: check-package.sh DIST_FOLDER}" && pwd)
fail() { echo "check-package: $*" >&2; exit 1; }

zips=("$dist"/OrvanePlugin-*.zip)
[ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || fail "$dist holds no single OrvanePlugin-*.zip"
zip=${zips[0]}
name=$(basename "$zip" .zip)
version=${name#OrvanePlugin-}
listing=$(cd "$dist" && ls -A)
[ "$listing" = "$name.zip"$'\n'"$name.zip.sha256" ] ||
  fail "$dist should hold $name.zip and $name.zip.sha256 only, not:"$'\n'"$listing"
(cd "$dist" && sha256sum --quiet -c "$name.zip.sha256") || fail "the ZIP's sum does not check"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && unzip -q "$zip")
top=$work/$name
[ -d "$top" ] || fail "the ZIP has no folder $name"
(cd "$top" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
listed=$(cut -c67- "$top/SHA256SUMS" | sort)
present=$(cd "$top" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS does not list exactly the files:"$'\n'"$(diff <(echo "$listed") <(echo "$present"))"
for file in x86/Plugin.TBP x64/Plugin.TBP tools/x86/tbphost.exe tools/x64/tbphost.exe \
  tools/fakeamp.exe README.txt LICENSE.txt CHANGELOG.txt BUILDINFO.txt \
  info-pages/info-page-english.html \
  info-pages/info-page-russian.html info-pages/info-page-ukrainian.html; do
  [ -f "$top/$file" ] || fail "the package lacks $file"
done
for file in README.txt LICENSE.txt CHANGELOG.txt BUILDINFO.txt; do
  lines=$(wc -l <"$top/$file")
  [ "$(grep -c $'\r$' "$top/$file")" = "$lines" ] || fail "$file has lines without CR LF"
done
grep -q "^## \[$version\] - [0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}"$'\r$' "$top/CHANGELOG.txt" ||
  fail "CHANGELOG.txt has no dated section for $version"
! grep -q '^## \[Unreleased\]' "$top/CHANGELOG.txt" || fail "CHANGELOG.txt ships an Unreleased section"
! grep -q 'For builders\|<!--' "$top/CHANGELOG.txt" || fail "CHANGELOG.txt ships builders' lines"
grep -qE '^Built from the commit [0-9a-f]{40}'$'\r$' "$top/BUILDINFO.txt" ||
  fail "BUILDINFO.txt names no commit"
! grep -q "Orvane's" "$top/README.txt" "$top/LICENSE.txt" "$top/CHANGELOG.txt" ||
  fail "the name is spelt with a straight apostrophe"
# The version resource's copyright and name, in UTF-16 as resources keep them.
for file in x86/Plugin.TBP x64/Plugin.TBP tools/x86/tbphost.exe tools/x64/tbphost.exe tools/fakeamp.exe; do
  LC_ALL=C grep -qaP 'L\x00e\x00g\x00a\x00l\x00C\x00o\x00p\x00y\x00r\x00i\x00g\x00h\x00t\x00(?:\x00\x00)+C\x00o\x00p\x00y\x00r\x00i\x00g\x00h\x00t\x00' "$top/$file" ||
    fail "$file has no LegalCopyright"
  LC_ALL=C grep -qaP 'O\x00r\x00v\x00a\x00n\x00e\x00\x19\x20s\x00 \x00p\x00l\x00u\x00g\x00i\x00n\x00' "$top/$file" ||
    fail "$file does not name the product Orvane’s plugin"
done

# The tools as they come: no arguments beyond the command, so each finds its own plug-in.
tool_info() {  # BITS
  local out
  if [ "$1" = 64 ]; then
    out=$("$here/wine-run" --win64 "$top/tools/x64/tbphost.exe" info 2>&1) || fail "tools/x64/tbphost.exe info: $out"
  else
    out=$("$here/wine-run" "$top/tools/x86/tbphost.exe" info 2>&1) || fail "tools/x86/tbphost.exe info: $out"
  fi
  grep -qx 'Name:        Orvane’s plugin' <<<"$out" || fail "tools ($1-bit) info: $out"
  echo "check-package: tools/$([ "$1" = 64 ] && echo x64 || echo x86)/tbphost.exe info finds its plug-in"
}
tool_info 64
if runs_32bit; then
  tool_info 32
else
  echo "check-package: 32-bit programs cannot run here: tools/x86/tbphost.exe not tried"
fi
echo "check-package: $name.zip is as a user should find it"
