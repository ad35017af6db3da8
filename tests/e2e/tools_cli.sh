#!/usr/bin/env bash
# The command lines of tbphost and fakeamp: help and version, wrong command lines, load and
# output failures, setup with and without a display, a slow player. One table of rows: the
# exit code, the stream (out or err) that must hold the text, the text (an extended regular
# expression), and the command line (run by eval, so it may redirect).
set -uo pipefail
build="$1"
export TBP_BUILD="$build"
fail() { echo "tools_cli.sh: $*" >&2; exit 1; }

# A 64-bit build (machine 8664 in tbphost.exe's PE header) runs through wine-run --win64, in the
# 64-bit prefix. bare_wine is Wine with no X display at all (wine-run would start xvfb-run).
pe_offset=$(od -An -tu4 -j60 -N4 "$build/bin/tbphost.exe" | tr -d ' ')
if [ "$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$build/bin/tbphost.exe" | tr -d ' ')" = 8664 ]; then
  wine_run=("$TBP_SOURCE_DIR/scripts/wine-run" --win64)
  bare_wine=(env -u DISPLAY WINEARCH=win64 WINEDEBUG=-all
    WINEPREFIX="${TBP_WINEPREFIX64:-$TBP_SOURCE_DIR/build/wineprefix64}" /usr/lib/wine/wine64)
else
  wine_run=("$TBP_SOURCE_DIR/scripts/wine-run")
  bare_wine=(env -u DISPLAY WINEARCH=win32 WINEDEBUG=-all
    WINEPREFIX="${TBP_WINEPREFIX:-$TBP_SOURCE_DIR/build/wineprefix}" wine)
fi
tbphost() { "$TBP_SOURCE_DIR/scripts/tbphost" "$@"; }
fakeamp() { "${wine_run[@]}" "$build/bin/fakeamp.exe" "$@"; }
nodisplay() { "${bare_wine[@]}" "$@"; }

work=$(mktemp -d)
player_win="Z:${work//\//\\}"
failures=0
# The language the setup command stores; put back however the script ends.
language_key='HKCU\Software\RIT\The Bat!'
saved_language=$("${wine_run[@]}" reg query "$language_key" /v OVPluginLanguage \
  2>/dev/null | tr -d '\r' | sed -n 's/^ *OVPluginLanguage *REG_SZ *//p')
finish() {
  fakeamp --close >/dev/null 2>&1
  if [ -n "$saved_language" ]; then
    "${wine_run[@]}" reg add "$language_key" /v OVPluginLanguage /t REG_SZ \
      /d "$saved_language" /f >/dev/null 2>&1
  else
    "${wine_run[@]}" reg delete "$language_key" /v OVPluginLanguage /f \
      >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap finish EXIT

row() {
  local want_status=$1 stream=$2 pattern=$3 command=$4 status
  eval "$command" >"$work/out" 2>"$work/err"
  status=$?
  if [ "$status" != "$want_status" ] || ! grep -qE -- "$pattern" "$work/$stream"; then
    echo "tools_cli.sh: $command: exit $status (want $want_status), $stream should match" \
      "'$pattern'" >&2
    sed 's/^/  out: /' "$work/out" >&2
    sed 's/^/  err: /' "$work/err" >&2
    failures=$((failures + 1))
  fi
}

# A player that answers every query late. It also keeps Wine's desktop on the X display while
# the rows without a display run: the first Wine program of a session decides where the desktop
# lives.
fakeamp --folder "$player_win" --state 3 --delay 20 --log "$player_win\\fakeamp.log" \
  --ready "$player_win\\ready" >"$work/player.out" 2>&1 &
for _ in $(seq 600); do
  [ -e "$work/ready" ] && break
  sleep 0.1
done
[ -e "$work/ready" ] || fail "fakeamp did not start: $(cat "$work/player.out")"

usage='^usage: tbphost '
# exit stream text                                  command line
row 0 out "$usage"                                  'tbphost --help'
row 0 out '^  expand TEMPLATE'                      'tbphost --help'
row 0 out '^tbphost [0-9]+\.[0-9]+'                 'tbphost --version'
row 0 out '^tbphost [0-9]'                          'tbphost --plugin x --version'
row 2 err "$usage"                                  'tbphost'
row 2 err 'unknown command frobnicate'              'tbphost frobnicate'
row 2 err 'unknown option --frobnicate'             'tbphost --frobnicate info'
row 2 err '--plugin needs a path'                   'tbphost --plugin'
row 2 err 'unexpected argument extra'               'tbphost info extra'
row 2 err 'unexpected argument x'                   'tbphost page --raw x'
row 2 err 'unexpected argument x'                   'tbphost page x'
row 2 err 'unexpected argument x'                   'tbphost setup x'
row 2 err 'expand needs a template'                 'tbphost expand'
row 1 err 'cannot load Z:\\nowhere\\Plugin\.TBP: .+ \(126\)$' 'tbphost --plugin "Z:\nowhere\Plugin.TBP" info'
row 1 err 'fakeamp\.exe is not a plug-in of this kind: missing export' 'tbphost --plugin "$build/bin/fakeamp.exe" info'
row 0 out '^  %RAM$'                                'tbphost info'
row 1 err 'cannot write the output: .+\([0-9]+\)$'  'tbphost info >/dev/full'
row 1 err 'cannot write the output: '               'tbphost page >&-'
row 1 err 'cannot write the output: '               'tbphost --help >/dev/full'
row 1 err "%LYRIC: 'x' is not a valid integer value" 'tbphost expand "%LYRIC(x)" after'
row 1 out '^after$'                                 'tbphost expand "%LYRIC(x)" after'
row 0 out '^after$'                                 'tbphost expand "%LYRIC(1)" after'
row 1 err 'setup: no display'                       'nodisplay "$build/bin/tbphost.exe" setup'
row 1 err 'cannot load'                             'tbphost --plugin "Z:\nowhere\Plugin.TBP" setup'
row 0 out '^usage: fakeamp '                        'fakeamp --help'
row 0 out '^  --delay MS '                          'fakeamp --help'
row 2 err 'unknown option --frobnicate'             'fakeamp --frobnicate'
row 2 err '^usage: fakeamp '                        'fakeamp --frobnicate'
row 2 err '--state needs a value'                   'fakeamp --state'
row 2 err "--state: 'x' is not a whole number"      'fakeamp --state x'
row 2 err "--pos: '1x' is not a whole number"       'fakeamp --pos 1x'
row 2 err '--pos: -1 is out of range'               'fakeamp --pos -1'
row 2 err "--delay: '' is not a whole number"       'fakeamp --delay ""'
row 2 err '--delay: 99999999999 is out of range'    'fakeamp --delay 99999999999'
row 2 err "--entry: 'no bar' is not TITLE"          'fakeamp --entry "no bar"'
row 2 err '--folder: Z:\\nowhere is not an existing folder' 'fakeamp --folder "Z:\nowhere"'
row 2 err '--log: cannot open'                      'fakeamp --log "Z:\nowhere\fakeamp.log"'
row 3 err 'cannot make the window'                  'nodisplay "$build/bin/fakeamp.exe"'
# The slow player still answers: paused (state 3, in English), and the log shows the queries as
# always.
"${wine_run[@]}" reg add "$language_key" /v OVPluginLanguage /t REG_SZ \
  /d English /f >/dev/null 2>&1
row 0 out '^Winamp paused'                          'tbphost expand %WINAMP'
row 0 out '^WM_USER 0 104'$'\r''$'                  'cat "$work/fakeamp.log"'

# Setup with a display: the question box comes up and is answered (Escape: Cancel, English),
# then the notice box (Return: OK).
answer_box() {
  local id=""
  for _ in $(seq 300); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] && xdotool key --window "$id" "$2" 2>/dev/null
}
if ! command -v xdotool >/dev/null || [ -z "${DISPLAY:-}" ]; then
  echo "tools_cli.sh: setup with a display not tried (needs xdotool and DISPLAY)"
else
  tbphost setup >"$work/setup.out" 2>"$work/setup.err" &
  setup_pid=$!
  answer_box Settings Escape || echo "tools_cli.sh: setup: no question box" >&2
  answer_box Information Return || echo "tools_cli.sh: setup: no notice box" >&2
  wait "$setup_pid"
  setup_status=$?
  if [ "$setup_status" != 0 ] || [ -s "$work/setup.err" ]; then
    echo "tools_cli.sh: setup with a display: exit $setup_status, $(cat "$work/setup.err")" >&2
    failures=$((failures + 1))
  fi
fi

[ "$failures" = 0 ] || fail "$failures rows failed"
echo "tools_cli.sh: ok"
