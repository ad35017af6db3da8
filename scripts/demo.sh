#!/usr/bin/env bash
# Installs what is missing, builds Plugin.TBP and the two tools it needs (tbphost, fakeamp), and
# shows the plug-in at work: with the player stand-in playing, tbphost lists the plug-in and
# expands a template with every macro; the information pages are written to dist/.
# The build's own lines go to build/demo-build.log and are shown only when it fails. Without an
# X display, one Xvfb serves every Wine program of the run and is stopped at the end.
#
#   scripts/demo.sh          the 32-bit plug-in wherever 32-bit programs run (natively or through
#                            qemu-user); the 64-bit one where neither works
#   scripts/demo.sh --64     the 64-bit plug-in, in a 64-bit prefix
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/install-deps.sh
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh

bits=32
if [ "${1:-}" = --64 ]; then
  bits=64
elif [ -n "${1:-}" ]; then
  echo "usage: scripts/demo.sh [--64]" >&2
  exit 2
elif [ "$(wine_bits)" = 64 ]; then
  bits=64
  echo "== 32-bit programs cannot run here: the demo shows the 64-bit plug-in"
fi
if [ "$bits" = 64 ]; then
  preset=win64 dist_file=dist/x64/Plugin.TBP prefix=${TBP_WINEPREFIX64:-$root/build/wineprefix64}
  wine_run=(scripts/wine-run --win64)
else
  preset=win32 dist_file=dist/Plugin.TBP prefix=${TBP_WINEPREFIX:-$root/build/wineprefix}
  wine_run=(scripts/wine-run)
fi
export TBP_BUILD=$root/build/$preset

mkdir -p build
build_log=$root/build/demo-build.log
echo "== Building Plugin.TBP, tbphost and fakeamp (log: build/demo-build.log)"
if ! { cmake --preset "$preset" &&
  cmake --build --preset "$preset" --target Plugin tbphost fakeamp -j "$(nproc)"; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "== The build failed (log: $build_log)" >&2
  exit 1
fi

mkdir -p "$(dirname "$dist_file")"
cp "$TBP_BUILD/bin/Plugin.TBP" "$dist_file"
echo "== The plug-in is $dist_file ($bits-bit)"

# shellcheck source=scripts/display.sh
. scripts/display.sh
# shellcheck source=scripts/demo-player.sh
. scripts/demo-player.sh
finish() {
  stop_demo_player
  if [ -n "${display_xvfb_pid:-}" ]; then
    # Wine's processes leave the display before it goes, so none reports it gone.
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
  fi
  display_stop
}
trap finish EXIT

# One display for the whole run; the Wine prefix is made, and its session started, under it
# before any program runs. A session left from before (on another display) is ended first.
display_start "$root/build/demo-xvfb.log"
if [ -n "${display_xvfb_pid:-}" ]; then
  WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
fi
prefix_log=$root/build/demo-wine-prefix.log
if ! "${wine_run[@]}" --prepare >"$prefix_log" 2>&1; then
  cat "$prefix_log" >&2
  echo "== The Wine prefix $prefix could not be made (log: $prefix_log)" >&2
  exit 1
fi

# A Russian-language Windows: code page 1251 (so the verse shows), dd.MM.yyyy, decimal comma.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
host=scripts/tbphost
# The player stand-in with a small playlist; the demo stops here when it does not come up.
start_demo_player

echo "== tbphost info"
"$host" info
echo "== tbphost expand"
expanded=$("$host" expand \
  'WINAMP:            %WINAMP' \
  'WA_TRACK:          %WA_TRACK' \
  'WA_PLAY/PAUSE/STOP:%WA_PLAY%WA_PAUSE%WA_STOP (empty texts)' \
  'TAGINFO(2,1,Title):%TAGINFO(2,1,Title)' \
  'TAGINFO(1,1,Artist):%TAGINFO(1,1,Artist)' \
  'WINDOWS:           %WINDOWS' \
  'VIDEO:             %VIDEO' \
  'CPU_NAME:          %CPU_NAME' \
  'CPU_FQ:            %CPU_FQ' \
  'RAM:               %RAM' \
  'DISKSPACE(C):      %DISKSPACE(C)' \
  'DISKSPACE(C,true): %DISKSPACE(C,true)' \
  'NEWYEAR:           %NEWYEAR' \
  'DAYSTO(7.01.2030): %DAYSTO(7.01.2030)' \
  'LYRIC(1):' '%LYRIC(1)')
printf '%s\n' "$expanded"
# The plug-in must have seen the stand-in: its song and two tags of its playlist.
for wanted in 'WINAMP: .* The Demo Band - Second Light' 'TAGINFO(2,1,Title):Morning Song' \
  'TAGINFO(1,1,Artist):The Demo Band'; do
  if ! grep -qx -- "$wanted" <<<"$expanded"; then
    echo "== The plug-in did not get the stand-in's song and tags: no line like '$wanted'" >&2
    exit 1
  fi
done
scripts/write-info-pages.sh
