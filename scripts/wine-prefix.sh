#!/usr/bin/env bash
# Creates the private Wine prefix named by WINEPREFIX (WINEARCH win32 or win64; WINELOADER
# names the loader, wine by default) when it is missing, and keeps one wineserver running for
# it. Safe to call from several processes at once.
# The prefix is made under the caller's X display, or under an xvfb-run display when there is
# none: without any, Wine's desktop comes up without a display driver.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEARCH=${WINEARCH:-win32} WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
loader=${WINELOADER:-wine}
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.tbp-ready" ]; then
  wineserver -k >/dev/null 2>&1 9>&- || true
  rm -rf "$WINEPREFIX"
  echo "wine-prefix: creating $WINEPREFIX" >&2
  display_run=()
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display_run=(xvfb-run -a -s "-screen 0 1024x768x24")
  fi
  "${display_run[@]}" "$loader" wineboot -i >/dev/null 2>&1 9>&-
  # wineboot returns once the prefix is written; the server may stay (it is persistent).
  touch "$WINEPREFIX/.tbp-ready"
fi
# A server started here stays, and its session is booted at once with quiet output: the
# processes Wine keeps running for the session (services, the desktop) inherit the output of
# the program that boots it, and would otherwise hold a caller's pipe or terminal open.
if wineserver -p >/dev/null 2>&1 9>&-; then
  "$loader" wineboot </dev/null >/dev/null 2>&1 9>&- || true
fi
