#!/usr/bin/env bash
# Checks the WINDOWS macro under each Windows version Wine can pretend to be. A private copy of
# the test prefix is switched with `winecfg /v NAME` (the shared prefix is never touched), and
# the version test of e2e_tests.exe runs once per version, told the version in
# TBP_WINDOWS_VERSION.
#
# usage: windows-version-matrix.sh WIN32_BUILD_DIR [VERSION...]
set -euo pipefail
build=$(cd "${1:?usage: windows-version-matrix.sh WIN32_BUILD_DIR [VERSION...]}" && pwd)
shift
versions=("$@")
if [ ${#versions[@]} -eq 0 ]; then
  versions=(win95 win98 winme nt40 win2k winxp win2003 vista win7 win10)
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tests_exe=$build/bin/e2e_tests.exe
[ -f "$tests_exe" ] || { echo "windows-version-matrix: $tests_exe not built" >&2; exit 1; }

export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
shared=${TBP_WINEPREFIX:-$here/../build/wineprefix}
WINEPREFIX=$shared "$here/wine-prefix.sh"

work=$(mktemp -d "$build/windows-versions.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
  wineserver -k >/dev/null 2>&1 || true  # the copy's own server only
  rm -rf "$work"
}
trap cleanup EXIT
# Copied under the shared prefix's lock, so it is never half created.
(
  flock 9
  cp -a "$shared" "$WINEPREFIX"
) 9>"$shared.lock"
rm -f "$WINEPREFIX/wineserver"
wineserver -p </dev/null >/dev/null 2>&1

failed=()
for version in "${versions[@]}"; do
  log=$work/$version.log
  if ! wine winecfg /v "$version" </dev/null >"$log" 2>&1 ||
     ! TBP_WINDOWS_VERSION=$version LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 \
       wine "$tests_exe" --gtest_filter='SysinfoWindows.*' </dev/null >>"$log" 2>&1 ||
     ! grep -q '^\[       OK \] SysinfoWindows\.' "$log"; then
    failed+=("$version")
    cat "$log"
  fi
  echo "windows-version-matrix: $version: $(grep -a -o 'PASSED\|FAILED' "$log" | head -n 1 || true)"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "windows-version-matrix: failed under ${failed[*]}" >&2
  exit 1
fi
