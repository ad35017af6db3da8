#!/usr/bin/env bash
# The tools with any path, under a Western Windows (ANSI code page 1252): this build's tbphost
# (info with the plug-in found beside it, expand, check) and fakeamp (--folder, --ready) unpacked
# into a folder named with Cyrillic and CJK letters, and into one whose path is over 260
# characters. Also: a plug-in named without an extension beside a sound one with ".dll" (the
# named file is loaded and checked), a file the system swaps for one of its own (said so), the
# bytes of redirected output, and README.txt's player recipe run as written from a .bat file.
set -uo pipefail
build="$1"
fail() { echo "tools_paths.sh: $*" >&2; exit 1; }

# shellcheck source=scripts/bitness.sh
. "$TBP_SOURCE_DIR/scripts/bitness.sh"
if [ "$(pe_bits "$build/bin/tbphost.exe")" = 64 ]; then
  arch=x64 wine_run=("$TBP_SOURCE_DIR/scripts/wine-run" --win64) reg_view=/reg:32
else
  arch=x86 wine_run=("$TBP_SOURCE_DIR/scripts/wine-run") reg_view=
fi
# A Western Windows: ANSI code page 1252, which has none of the folder's letters.
export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
wine_exe() { "${wine_run[@]}" "$@"; }
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

work=$(mktemp -d)
# shellcheck source=scripts/display.sh
. "$TBP_SOURCE_DIR/scripts/display.sh"
unset DISPLAY
display_start "$work/xvfb.log" || fail "no X display of its own"
disown "$display_xvfb_pid"  # not waited for by the final wait
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp'
finish() {
  wine_exe "$build/bin/fakeamp.exe" --close >/dev/null 2>&1
  [ -z "${recipe_ran:-}" ] || wine_exe reg delete "$uninstall_key" /f $reg_view >/dev/null 2>&1
  display_stop
  rm -rf "$work"
}
trap finish EXIT
failures=0
rows=0

# row EXIT STREAM PATTERN COMMAND: runs COMMAND (by eval) and wants its exit code and a line of
# out or err that matches PATTERN (an extended regular expression).
row() {
  rows=$((rows + 1))
  eval "$4" >"$work/row.out" 2>"$work/row.err"
  local status=$?
  if [ "$status" != "$1" ] || ! grep -qE -- "$3" "$work/row.$2"; then
    echo "tools_paths.sh: $4: exit $status (want $1), $2 should match '$3'" >&2
    sed 's/^/  out: /' "$work/row.out" >&2
    sed 's/^/  err: /' "$work/row.err" >&2
    failures=$((failures + 1))
  fi
}

# The package's layout in each folder: tools/<arch>/tbphost.exe, <arch>/Plugin.TBP,
# tools/fakeamp.exe.
unicode="$work/Мои файлы ✓ 音楽"
long="$work"
for i in 1 2 3 4 5 6; do long="$long/a-folder-with-a-name-long-enough-to-add-up-$i"; done
long="$long/Мои файлы ✓ 音楽"
[ "${#long}" -gt 260 ] || fail "the long folder has ${#long} characters only"
for folder in "$unicode" "$long"; do
  mkdir -p "$folder/tools/$arch" "$folder/$arch" "$folder/player"
  cp "$build/bin/tbphost.exe" "$folder/tools/$arch/"
  cp "$build/bin/fakeamp.exe" "$folder/tools/"
  cp "$build/bin/Plugin.TBP" "$folder/$arch/"
done

for folder in "$unicode" "$long"; do
  tbphost="$folder/tools/$arch/tbphost.exe"
  # The plug-in found beside the host, with no --plugin: the host's own path is read in full.
  row 0 out '^Name: +Orvane’s plugin$'            'wine_exe "$tbphost" info'
  row 0 out "^  \"file\": \".*\\\\\\\\Мои файлы ✓ 音楽\\\\\\\\$arch\\\\\\\\Plugin\\.TBP\",$" 'wine_exe "$tbphost" info --json'
  row 0 out '^[0-9]+ MB$'                         'wine_exe "$build/bin/tbphost.exe" --plugin="$(winpath "$folder/$arch/Plugin.TBP")" expand %RAM'
  row 1 err "^tbphost: cannot load .*Мои файлы ✓ 音楽\\\\none\\.TBP: no such file$" 'wine_exe "$tbphost" --plugin "$(winpath "$folder/none.TBP")" info'
  # fakeamp writes its ready file and playlist there; the plug-in sees the player.
  player=$(winpath "$folder/player")
  wine_exe "$folder/tools/fakeamp.exe" --folder="$player" --state 1 \
    --entry 'Группа - Песня|C:\x.mp3' --ready "$player\\ready" >"$work/fakeamp.out" 2>&1 &
  fakeamp_pid=$!
  for _ in $(seq 600); do
    [ -e "$folder/player/ready" ] && break
    sleep 0.1
  done
  row 0 out '^ready'                              'cat "$folder/player/ready"'
  row 0 out '^Winamp is playing'                  'wine_exe "$tbphost" expand %WINAMP'
  row 0 out '^#EXTM3U'                            'wine_exe "$folder/tools/fakeamp.exe" --close && wait "$fakeamp_pid" && cat "$folder/player/Winamp.m3u"'
  row 2 err '^fakeamp: --folder: .*Мои файлы ✓ 音楽\\none is not an existing folder$' 'wine_exe "$folder/tools/fakeamp.exe" --folder "$(winpath "$folder/none")"'
done

# README.txt's player recipe, its lines as written in a .bat file in the unpacked folder (with
# the x64 tbphost in the 64-bit build), after the registry entry it asks for.
recipe=$(awk '/save these lines as player\.bat/ { found = 1; next }
  found && /^  / { taking = 1; print substr($0, 3); next }
  taking { exit }' "$build/README.txt")
[ -n "$recipe" ] || fail "no player recipe in README.txt"
printf '%s\n' "${recipe//tools\\x86\\/tools\\$arch\\}" >"$unicode/player.bat"
recipe_ran=1
wine_exe cmd /c "reg add $uninstall_key /v UninstallString /d \"%TEMP%\\UninstWA.exe\" /f $reg_view" \
  >/dev/null 2>&1
row 0 out '^Winamp is playing The Band - A Song'$'\r''?$' 'wine_exe cmd /c "cd /d $(winpath "$unicode") && player.bat" </dev/null'
wine_exe reg delete "$uninstall_key" /f $reg_view >/dev/null 2>&1
recipe_ran=

# The checks run in the background, beside the rows below; they press Play, Pause and Stop, so
# they start once no player runs.
checked() {  # NAME PLUGIN TBPHOST
  (timeout 180 "${wine_run[@]}" "$3" check "$2" >"$work/check-$1.out" 2>"$work/check-$1.err"
    echo $? >"$work/check-$1.status") &
}
replay() {
  cat "$work/check-$1.out"
  cat "$work/check-$1.err" >&2
  return "$(cat "$work/check-$1.status")"
}
checked unicode "$(winpath "$unicode/$arch/Plugin.TBP")" "$unicode/tools/$arch/tbphost.exe"
checked long "$(winpath "$long/$arch/Plugin.TBP")" "$long/tools/$arch/tbphost.exe"

# A faulty plug-in named without an extension, beside a sound one that has ".dll": the system's
# LoadLibrary appends ".dll" to a name without one. And a file named as one of Wine's own DLLs,
# which Wine loads instead of the file.
mkdir -p "$work/twins"
cp "$build/bin/broken_crashes.TBP" "$work/twins/Plugin"
cp "$build/bin/whole.TBP" "$work/twins/Plugin.dll"
cp "$build/bin/whole.TBP" "$work/twins/version.dll"
checked twins "$(winpath "$work/twins/Plugin")" "$build/bin/tbphost.exe"

# The file named is the file loaded.
row 0 out '^Name: +Broken plug-in$'                'wine_exe "$build/bin/tbphost.exe" --plugin "$(winpath "$work/twins/Plugin")" info'
row 1 err 'version\.dll: another file was loaded in its place: .*\\version\.dll$' 'wine_exe "$build/bin/tbphost.exe" --plugin "$(winpath "$work/twins/version.dll")" info'

# Redirected output is UTF-8 with no byte order mark and bare LF line ends: the plug-in's name
# (its ’) and a verse (Cyrillic, under a Russian Windows, ANSI code page 1251).
redirected='import sys
data = open(sys.argv[1], "rb").read()
text = data.decode("utf-8")
print("no BOM" if not data.startswith(b"\xef\xbb\xbf") else "BOM",
      "no CR" if b"\r" not in data else "CR", "LF" if data.endswith(b"\n") else "no LF",
      "’" if "’" in text else "", "Cyrillic" if any("\u0400" <= c <= "\u04ff" for c in text) else "")'
row 0 out '^no BOM no CR LF ’ $'                   'wine_exe "$build/bin/tbphost.exe" info >"$work/info.txt" && python3 -c "$redirected" "$work/info.txt"'
row 0 out '^no BOM no CR LF  Cyrillic$'            'LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine_exe "$build/bin/tbphost.exe" expand "%LYRIC(1)" >"$work/verse.txt" && python3 -c "$redirected" "$work/verse.txt"'

# Every check has ended (each within its bound).
wait
for name in unicode long; do
  row 0 out '^check passed: 20 of 20 points passed for .*Мои файлы ✓ 音楽\\'"$arch"'\\Plugin\.TBP$' "replay $name"
  row 0 err '^\.\.\. measuring memory and handles over 100 load/unload cycles$' "replay $name"
  row 0 err "^\\.\\.\\. counting the handles and memory of the check's process$" "replay $name"
done
# A copy of tbphost that started the worker (for a program path the system cannot start) is gone.
row 0 out '^none left'                         "wine_exe cmd /c 'if exist %TEMP%\\tbphost-check-*.exe (echo left) else (echo none left)'"
row 1 out '^FAIL errors: %ECHO \(no parameters\): exception ' 'replay twins'
row 1 out '^check FAILED: [0-9]+ of 20 points passed for .*\\twins\\Plugin$' 'replay twins'

[ "$failures" = 0 ] || fail "$failures of $rows rows failed"
echo "tools_paths.sh: ok ($rows rows)"
