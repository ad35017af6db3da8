#!/usr/bin/env bash
# The command lines of tbphost and fakeamp: help and version, wrong command lines, files that
# are no plug-in of this bitness, the plug-in found in the package's layout, load and output
# failures, a closed pipe, the page's character set, info --json, `tbphost check` on the
# plug-in and on small broken ones, the large-address flag and the manifests, setup with and
# without a display, a slow player. One table of rows: the exit code, the stream (out or err)
# that must hold the text, the text (an extended regular expression), and the command line (run
# by eval, so it may redirect).
set -uo pipefail
build="$1"
export TBP_BUILD="$build"
fail() { echo "tools_cli.sh: $*" >&2; exit 1; }

# A 64-bit build runs through wine-run --win64, in the 64-bit prefix. bare_wine is Wine with no X
# display at all (wine-run alone would start xvfb-run).
# shellcheck source=scripts/bitness.sh
. "$TBP_SOURCE_DIR/scripts/bitness.sh"
if [ "$(pe_bits "$build/bin/tbphost.exe")" = 64 ]; then
  bits=64 arch=x64 other_bits=32 other_arch=x86
  wine_run=("$TBP_SOURCE_DIR/scripts/wine-run" --win64)
else
  bits=32 arch=x86 other_bits=64 other_arch=x64
  wine_run=("$TBP_SOURCE_DIR/scripts/wine-run")
fi
bare_wine=("${wine_run[@]}" --no-display)
# The host of this build's bitness, whatever file it is given.
tbphost() { "$TBP_SOURCE_DIR/scripts/tbphost" "--$bits" "$@"; }
fakeamp() { "${wine_run[@]}" "$build/bin/fakeamp.exe" "$@"; }
nodisplay() { "${bare_wine[@]}" "$@"; }
wine_exe() { "${wine_run[@]}" "$@"; }

work=$(mktemp -d)
player_win="Z:${work//\//\\}"
failures=0
rows=0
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
  rows=$((rows + 1))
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
row 1 err "cannot load .*fakeamp\.exe: it is a $bits-bit program \\($arch\\), not a DLL" 'tbphost --plugin "$build/bin/fakeamp.exe" info'
row 1 err 'broken_missing_exports\.TBP is not a plug-in of this kind: missing exports TBP_GetInfo, TBP_Setup$' 'tbphost --plugin "$build/bin/broken_missing_exports.TBP" info'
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

# Help in each habit; nothing may follow --help or --version.
row 0 out "$usage"                                  'tbphost -h'
row 0 out "$usage"                                  'tbphost /?'
row 0 out "$usage"                                  'tbphost help'
row 0 out '^  check \[PLUGIN\]'                     'tbphost --help'
row 2 err 'unexpected argument extra after --help'  'tbphost --help extra'
row 2 err 'unexpected argument extra after --version' 'tbphost --version extra'
row 2 err 'unexpected argument x after -h'          'tbphost -h x'
row 2 err 'unknown option -x'                       'tbphost info -x'
# Options after the command; -- before a template that starts with a dash.
row 0 out '^  %RAM$'                                'tbphost info --plugin "$build/bin/Plugin.TBP"'
row 0 out '^--plugin$'                              'tbphost expand -- --plugin'

# Files that are no plug-in this tbphost can load, named in words. The other bitness is this
# build's Plugin.TBP with the machine in its PE header changed (the header is read first).
"$TBP_SOURCE_DIR/tests/e2e/pe_machine.py" "$build/bin/Plugin.TBP" "$work/other.TBP" "$other_bits"
: >"$work/empty.TBP"
echo 'not a DLL' >"$work/text.TBP"
row 1 err "it is a $other_bits-bit DLL \($other_arch\); this tbphost is $bits-bit and loads $bits-bit plug-ins only: use the $other_bits-bit tbphost \(tools\\\\$other_arch\\\\tbphost\.exe in the package\)" 'tbphost --plugin "$work/other.TBP" info'
row 1 err 'it is an empty file \(0 bytes\)$'        'tbphost --plugin "$work/empty.TBP" info'
row 1 err 'it is not a Windows program or DLL$'     'tbphost --plugin "$work/text.TBP" info'

# The package's layout: tools/<arch>/tbphost.exe finds <arch>/Plugin.TBP with no --plugin;
# alone, it says where it looked.
mkdir -p "$work/pkg/tools/$arch" "$work/pkg/$arch" "$work/lonely"
cp "$build/bin/tbphost.exe" "$work/pkg/tools/$arch/"
cp "$build/bin/Plugin.TBP" "$work/pkg/$arch/"
cp "$build/bin/tbphost.exe" "$work/lonely/"
row 0 out '^Name: +Orvane’s plugin$'               'wine_exe "$work/pkg/tools/$arch/tbphost.exe" info'
row 0 out "\"file\": \".*\\\\\\\\pkg\\\\\\\\$arch\\\\\\\\Plugin\.TBP\"" 'wine_exe "$work/pkg/tools/$arch/tbphost.exe" info --json'
row 1 err 'no plug-in named, and none found at:'    'wine_exe "$work/lonely/tbphost.exe" info'
row 1 err "^  .*\\\\$arch\\\\Plugin\.TBP$"          'wine_exe "$work/lonely/tbphost.exe" info'

# info --json is JSON with the plug-in's own name (typographic apostrophe).
row 0 out '^Orvane’s plugin 15$'                    'tbphost info --json | python3 -c "import json, sys; d = json.load(sys.stdin); print(d[\"name\"], len(d[\"macros\"]))"'
# A reader that closes the pipe early: the run ends, quietly (status 1: not all was written).
row 0 out '^status 1, stderr 0 bytes$'              'tbphost expand "%LYRIC(255)" "%LYRIC(255)" "%LYRIC(255)" 2>"$work/pipe.err" | head -c 10 >/dev/null; echo "status ${PIPESTATUS[0]}, stderr $(wc -c <"$work/pipe.err") bytes"'
# The page is UTF-8 and says so, as the packaged pages do (the same code path).
row 0 out '^<html><head><meta charset="utf-8"><style>' 'tbphost page'
row 0 out '^valid UTF-8$'                           'LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 tbphost page | iconv -f UTF-8 -t UTF-8 >/dev/null && echo valid UTF-8'

# The 32-bit tbphost is large-address-aware: on a machine with more than 2 GB it reports more
# than 2048 MB (a host without the flag sees at most 2048 MB).
if [ "$bits" = 32 ]; then
  row 0 out 'large address aware'                   'i686-w64-mingw32-objdump -p "$build/bin/tbphost.exe"'
  if [ "$(awk '/^MemTotal:/ {print $2}' /proc/meminfo)" -gt $((2200 * 1024)) ]; then
    row 0 out '^above 2048 MB$'                     'ram=$(tbphost expand %RAM); [ "${ram% MB}" -gt 2048 ] && echo above 2048 MB'
  fi
fi
# Both tools carry a manifest: no elevation, and the supported-OS entries up to Windows 10/11.
for tool in tbphost fakeamp; do
  row 0 out '^2$'                                   "grep -a -c -e 'level=\"asInvoker\"' -e '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' \"\$build/bin/$tool.exe\""
done

# fakeamp: help habits, --version, extra arguments, a playlist that is not there, the system's
# words for a log it cannot open.
row 0 out '^usage: fakeamp '                        'fakeamp -h'
row 0 out '^usage: fakeamp '                        'fakeamp /?'
row 0 out '^usage: fakeamp '                        'fakeamp help'
row 0 out '^fakeamp [0-9]+\.[0-9]+$'                'fakeamp --version'
row 2 err 'unexpected argument x after --help'      'fakeamp --help x'
row 2 err 'unexpected argument x after --version'   'fakeamp --version x'
row 2 err '--playlist: Z:\\nowhere\\a\.m3u cannot be read: .+ \([0-9]+\)$' 'fakeamp --playlist "Z:\nowhere\a.m3u"'
row 2 err '--log: cannot open Z:\\nowhere\\fakeamp\.log: .+ \(3\)$' 'fakeamp --log "Z:\nowhere\fakeamp.log"'

# The slow player still answers: paused (state 3, in English), and the log shows the queries as
# always.
"${wine_run[@]}" reg add "$language_key" /v OVPluginLanguage /t REG_SZ \
  /d English /f >/dev/null 2>&1
row 0 out '^Winamp paused'                          'tbphost expand %WINAMP'
row 0 out '^WM_USER 0 104'$'\r''$'                  'cat "$work/fakeamp.log"'

# tbphost check: each run once (about 15 s), then its rows. The plug-in passes every point, in
# both builds. The small plug-ins built
# beside it (tests/e2e/broken_plugins) fail the point of their fault and pass the others.
checked() {  # NAME ARGUMENTS...: runs `tbphost check ARGUMENTS` once; `replay NAME` shows it
  local name=$1
  shift
  tbphost check "$@" >"$work/check-$name.out" 2>"$work/check-$name.err"
  echo $? >"$work/check-$name.status"
}
replay() {
  cat "$work/check-$1.out"
  cat "$work/check-$1.err" >&2
  return "$(cat "$work/check-$1.status")"
}
checked plugin
checked whole "$build/bin/whole.TBP"
checked leak "$build/bin/broken_leaks_reference.TBP"
checked fpu "$build/bin/broken_changes_control_word.TBP"
checked crash "$build/bin/broken_crashes.TBP"
checked exports "$build/bin/broken_missing_exports.TBP"
checked hang "$build/bin/broken_hangs.TBP"
checked json --json "$build/bin/broken_leaks_reference.TBP"
checked other "$work/other.TBP"
row 0 out '^check passed: 17 of 17 points passed'  'replay plugin'
row 0 out '^PASS exports: all ten, at their ordinals 1 to 10$' 'replay plugin || true'
row 0 out '^PASS buffer TBP_GetMacroList: 127 bytes;' 'replay plugin || true'
row 0 out '^PASS macro list: 15 names, 127 bytes, separated by LF CR$' 'replay plugin || true'
row 0 out '^PASS errors: [0-9]+ of 150 calls raised the error exception 0xE0544250' 'replay plugin || true'
row 0 out '^PASS MXCSR: '                           'replay plugin || true'
row 0 out '^check passed: 17 of 17 points passed'   'replay whole'
row 1 out '^FAIL references: %ECHO \(no parameters\): result provider 1 left, parameter provider 0 left' 'replay leak'
row 1 out '^check FAILED: 16 of 17 points passed'   'replay leak'
row 1 out '^FAIL x87 control word: %ECHO \(no parameters\): 0x027F went in, 0x037F came back' 'replay fpu'
row 1 out '^check FAILED: 16 of 17 points passed'   'replay fpu'
# qemu-user (32-bit programs on a kernel without 32-bit support) delivers the access violation
# as an illegal instruction.
row 1 out '^FAIL errors: %ECHO \(no parameters\): exception (0xC0000005 \(access violation\)|0xC000001D \(illegal instruction\)) left the call' 'replay crash'
row 1 out '^FAIL references: %ECHO \(no parameters\): result provider 1 left, parameter provider 1 left' 'replay crash'
row 1 out '^FAIL exports: TBP_GetInfo missing; TBP_Setup missing; TBP_NeedConfig not at ordinal 8 \(no export there\)$' 'replay exports'
row 1 out '^SKIP buffer TBP_GetInfo: TBP_GetInfo is missing$' 'replay exports'
# A call that never returns: the check stops after the bound and ends without unloading.
row 1 out '^FAIL time bound: %ECHO \(no parameters\) did not return within 10 s; the check stopped there$' 'replay hang'
row 1 out '^SKIP load and unload: a call did not return$' 'replay hang'
row 1 out '^fail references$'                       'replay json | python3 -c "import json, sys; d = json.load(sys.stdin); [print(p[\"result\"], p[\"id\"]) for p in d[\"points\"] if p[\"result\"] != \"pass\"]; sys.exit(0 if d[\"passed\"] else 1)"'
row 1 out "^FAIL file: it is a $other_bits-bit DLL"  'replay other'
row 2 err 'check: the plug-in is named twice'       'tbphost check --plugin a b'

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
echo "tools_cli.sh: ok ($rows rows)"
