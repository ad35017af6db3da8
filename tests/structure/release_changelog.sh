#!/usr/bin/env bash
# The changelog as the release ships it (cmake/release_changelog.cmake): the Unreleased section
# named by the version and dated by SOURCE_DATE_EPOCH, CR LF line ends, nothing else changed;
# a changelog without a section to ship, or one whose version was not raised, stops the release.
set -euo pipefail
# Called with the source folder and the project's version (CMake's project(VERSION)).
root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
version=${2:?the project version}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release_changelog: $*" >&2; exit 1; }
epoch=1797465600
release_date=$(date -u -d "@$epoch" +%F)
ship() {  # SOURCE VERSION: the shipped text in $work/out.txt; the script's status
  SOURCE_DATE_EPOCH=$epoch cmake -D SOURCE="$1" -D TARGET="$work/out.txt" -D VERSION="$2" \
    -P "$root/cmake/release_changelog.cmake" >"$work/log" 2>&1
}

# The project's own changelog ships.
ship "$root/CHANGELOG.md" "$version" || fail "the project's CHANGELOG.md: $(cat "$work/log")"
grep -qxF "## [$version] - $release_date"$'\r' "$work/out.txt" || fail "no dated $version section"
! grep -q 'Unreleased\]' "$work/out.txt" || fail "an Unreleased section is left"
[ "$(grep -c $'\r$' "$work/out.txt")" = "$(wc -l <"$work/out.txt")" ] || fail "a line without CR LF"
without_builders() { sed '/^<!-- for builders -->$/,/^<!-- end for builders -->$/d' "$1"; }
diff <(tr -d '\r' <"$work/out.txt" | grep -v '^## \[') <(without_builders "$root/CHANGELOG.md" | grep -v '^## \[') ||
  fail "more changed than the heading and the builders' lines"
! grep -q 'For builders\|scripts/' "$work/out.txt" || fail "the shipped changelog names builders' matters"

# A table of changelogs: the version shipped, whether it ships, the heading it gets.
cases=(
  "1.9|# Changelog\n\n## [Unreleased]\n\n### Added\n\n- x\n\n## [1.8] - 2026-12-16\n|0|## [1.9] - 2026-12-17"
  "1.8|# Changelog\n\n## [1.8] - 2026-12-16\n\n### Fixed\n\n- y\n|0|## [1.8] - 2026-12-16"
  "1.9|# Changelog\n\n## [1.8] - 2026-12-16\n|1|no section for 1.9"
  "1.8|# Changelog\n\n## [Unreleased]\n\n## [1.8] - 2026-12-16\n|1|raise the version"
  "18|# Changelog\n\n## [1.8] - 2026-12-16\n|1|no section for 18"
)
for row in "${cases[@]}"; do
  IFS='|' read -r version text want_status want <<<"$row"
  printf '%b' "$text" >"$work/in.md"
  status=0
  ship "$work/in.md" "$version" || status=$?
  [ "$status" = 0 ] || status=1
  [ "$status" = "$want_status" ] || fail "version $version: status $status, want $want_status: $(cat "$work/log")"
  if [ "$status" = 0 ]; then
    grep -qF "$want" "$work/out.txt" || fail "version $version: no '$want' in: $(cat "$work/out.txt")"
  else
    grep -qF "$want" "$work/log" || fail "version $version: no '$want' in: $(cat "$work/log")"
  fi
done
# The builders' lines are left out, each block with its two marker lines; the rest stays.
printf '%b' "# Changelog\n\nIntro.\n<!-- for builders -->\nBuild note.\n<!-- end for builders -->\n\n## [Unreleased]\n\n- user\n<!-- for builders -->\n- builder\n  more\n<!-- end for builders -->\n- last\n" >"$work/in.md"
ship "$work/in.md" 1.9 || fail "builders' lines: $(cat "$work/log")"
[ "$(tr -d '\r' <"$work/out.txt")" = "$(printf '%b' "# Changelog\n\nIntro.\n\n## [1.9] - $release_date\n\n- user\n- last")" ] ||
  fail "builders' lines: got: $(cat "$work/out.txt")"
printf '%b' "# Changelog\n\n## [Unreleased]\n<!-- for builders -->\n- builder\n" >"$work/in.md"
! ship "$work/in.md" 1.9 && grep -q 'without its' "$work/log" || fail "an unended builders' block ships"
echo "release_changelog: ok"
