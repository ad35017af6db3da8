#!/usr/bin/env bash
# Checks the WINDOWS macro under each Windows version Wine can pretend to be. A private copy of
# the test prefix is switched with `winecfg /v NAME` (the shared prefix is never touched), and
# the version test of e2e_tests.exe runs once per version, told the version in
# TBP_WINDOWS_VERSION.
#
# A 32-bit build runs in the 32-bit prefix (TBP_WINEPREFIX), a 64-bit build in the 64-bit one
# (TBP_WINEPREFIX64, through the 64-bit loader). TBP_BITS names the build's bitness; without it
# the bitness of e2e_tests.exe decides. By default every version the prefix can be set to is
# checked: a 64-bit prefix knows no version older than Windows XP x64.
#
# usage: windows-version-matrix.sh BUILD_DIR [VERSION...]
set -euo pipefail
build=$(cd "${1:?usage: windows-version-matrix.sh BUILD_DIR [VERSION...]}" && pwd)
shift
versions=("$@")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/bitness.sh
. "$here/bitness.sh"
tests_exe=$build/bin/e2e_tests.exe
[ -f "$tests_exe" ] || { echo "windows-version-matrix: $tests_exe not built" >&2; exit 1; }
bits=${TBP_BITS:-$(pe_bits "$tests_exe")}

wine_run=("$here/wine-run")
if [ "$bits" = 64 ]; then
  wine_run+=(--win64)
  shared=${TBP_WINEPREFIX64:-$here/../build/wineprefix64}
  all_versions=(winxp64 win2003 vista win2008 win7 win2008r2 win8 win81 win10)
else
  shared=${TBP_WINEPREFIX:-$here/../build/wineprefix}
  all_versions=(win95 win98 winme nt40 win2k winxp win2003 vista win7 win10)
fi
[ ${#versions[@]} -gt 0 ] || versions=("${all_versions[@]}")
"${wine_run[@]}" --prepare

work=$(mktemp -d "$build/windows-versions.XXXXXX")
copy=$work/prefix
cleanup() {
  WINEPREFIX=$copy wineserver -k >/dev/null 2>&1 || true  # the copy's own server only
  rm -rf "$work"
}
trap cleanup EXIT
# Copied under the shared prefix's lock, so it is never half created.
(
  flock 9
  cp -a "$shared" "$copy"
) 9>"$shared.lock"
rm -f "$copy/wineserver"
# wine-run takes the copy for the prefix of this bitness.
export TBP_WINEPREFIX=$copy TBP_WINEPREFIX64=$copy

failed=()
for version in "${versions[@]}"; do
  log=$work/$version.log
  if ! "${wine_run[@]}" winecfg /v "$version" </dev/null >"$log" 2>&1 ||
     ! TBP_WINDOWS_VERSION=$version LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
       "${wine_run[@]}" "$tests_exe" --gtest_filter='SysinfoWindows.*' </dev/null >>"$log" 2>&1 ||
     ! grep -q '^\[       OK \] SysinfoWindows\.' "$log"; then
    failed+=("$version")
    cat "$log"
  fi
  echo "windows-version-matrix: $bits-bit $version: $(grep -a -o 'PASSED\|FAILED' "$log" | head -n 1 || true)"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "windows-version-matrix: failed under ${failed[*]}" >&2
  exit 1
fi
