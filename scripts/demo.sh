#!/usr/bin/env bash
# Installs what is missing, builds Plugin.TBP and the tools, and shows the plug-in at work:
# tbphost lists it and expands a template with every macro.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)"

mkdir -p dist
cp build/win32/bin/Plugin.TBP dist/Plugin.TBP
echo "== The plug-in is dist/Plugin.TBP"

# A Russian-language Windows: code page 1251 (so the verse shows), dd.MM.yyyy, decimal comma.
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
host=scripts/tbphost
# The player stand-in with a small playlist, when it has been built.
if [ -x scripts/demo-player.sh ]; then
  # shellcheck source=/dev/null
  . scripts/demo-player.sh
fi

echo "== tbphost info"
"$host" info
echo "== tbphost expand"
"$host" expand \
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
  'LYRIC(1):' '%LYRIC(1)'
if [ -x scripts/write-info-pages.sh ]; then
  scripts/write-info-pages.sh
fi
if declare -F stop_demo_player >/dev/null; then stop_demo_player; fi
