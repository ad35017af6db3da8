#!/usr/bin/env bash
# Creates the private Wine prefix (WINEARCH: win32 or win64) named by WINEPREFIX when it is missing, and keeps one
# wineserver running for it. Safe to call from several processes at once.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must be set}"
export WINEARCH=${WINEARCH:-win32} WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.tbp-ready" ]; then
  wineserver -k >/dev/null 2>&1 9>&- || true
  rm -rf "$WINEPREFIX"
  echo "wine-prefix: creating $WINEPREFIX" >&2
  "${WINELOADER:-wine}" wineboot -i >/dev/null 2>&1 9>&-
  # wineboot returns once the prefix is written; the server may stay (it is persistent).
  touch "$WINEPREFIX/.tbp-ready"
fi
wineserver -p >/dev/null 2>&1 9>&- || true
