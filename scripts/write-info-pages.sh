#!/usr/bin/env bash
# Writes the plug-in's information page in English, Russian and Ukrainian as HTML files that a
# browser shows correctly.
#
# The plug-in hands out its page in the system's ANSI code page and without a character-set
# declaration. Each page is taken from the real DLL by `tbphost page` under a Russian locale
# (code page 1251), which converts it to UTF-8 and puts <meta charset="utf-8"> right after
# <head>, as it does for anyone who runs it; nothing else changes. The stored language in the
# Wine prefix is restored afterwards.
#
#   scripts/write-info-pages.sh [OUTPUT_FOLDER [BUILD_FOLDER]]
#
# writes OUTPUT_FOLDER/info-page-english.html, info-page-russian.html, info-page-ukrainian.html.
# OUTPUT_FOLDER defaults to dist; BUILD_FOLDER (a win32 or win64 build) to $TBP_BUILD, else
# build/win32 where this machine runs 32-bit programs and build/win64 where it does not.
# TBP_WINEPREFIX / TBP_WINEPREFIX64 pick the Wine prefix as for scripts/wine-run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/bitness.sh
. "$here/bitness.sh"
out=${1:-$here/../dist}
default_build=$here/../build/win$(wine_bits)
build=${2:-${TBP_BUILD:-$default_build}}
host_exe=$build/bin/tbphost.exe
plugin=$build/bin/Plugin.TBP
for file in "$host_exe" "$plugin"; do
  if [ ! -f "$file" ]; then
    echo "write-info-pages: $file is missing; build the win32 tree first" >&2
    exit 1
  fi
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
wine_run=("$here/wine-run")
[ "$(pe_bits "$host_exe")" = 64 ] && wine_run+=(--win64)

# shellcheck source=scripts/language-setting.sh
. "$here/language-setting.sh"

# Wine under the Russian locale (scripts/install-deps.sh generates it).
wine_ru() {
  env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 "${wine_run[@]}" "$@"
}

# Remember the stored language, and put it back however the script ends.
previous=$(language_saved)
tmp=$(mktemp)
finish() {
  rm -f "$tmp"
  language_restore "$previous"
}
trap finish EXIT

echo "== Information pages (UTF-8 copies of the plug-in's Windows-1251 pages)"
for language in English Russian Ukrainian; do
  language_store "$language"
  # tbphost loads the Plugin.TBP that sits beside it.
  wine_ru "$host_exe" page >"$tmp"
  if ! grep -q '<meta charset="utf-8">' "$tmp"; then
    echo "write-info-pages: the $language page came back without its declaration" >&2
    exit 1
  fi
  target=$out/info-page-${language,,}.html
  cp "$tmp" "$target"
  echo "$target"
done
