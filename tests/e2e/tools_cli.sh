#!/usr/bin/env bash
# The command lines of tbphost and fakeamp: help and version, wrong command lines, files that
# are no plug-in of this bitness, the plug-in found in the package's layout, load and output
# failures, a closed pipe, the page's character set, info --json, `tbphost check` on the
# plug-in and on small broken ones, the large-address flag and the manifests, setup with and
# without a display, a slow player. One table of rows: the exit code, the stream (out or err)
# that must hold the text, the text (an extended regular expression), and the command line (run
# by eval, so it may redirect).
# The rows whose code is the same on both bitnesses (command-line parsing, help, the broken
# plug-ins' checks) run on the 64-bit build only; the 32-bit build runs a short smoke and the rows
# whose code or behaviour differs by bitness (the file rows, the crash code, the floating-point
# words, the error exception's pointer-sized arguments, large-address-aware, the real plug-in's
# check). The `tbphost check` runs go in the background, a few side by side, while the other rows
# run; none of them touches the player.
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
# An X display of its own: the setup rows find the setup's boxes with xdotool, which sees every
# window of a display, and must never answer the boxes of a suite running beside this script.
# shellcheck source=scripts/display.sh
. "$TBP_SOURCE_DIR/scripts/display.sh"
unset DISPLAY
display_start "$work/xvfb.log" || fail "no X display of its own"
disown "$display_xvfb_pid"  # neither a row's slot nor waited for by the rows' waits
player_win="Z:${work//\//\\}"
failures=0
rows=0
# The language the setup command stores; put back however the script ends.
# shellcheck source=scripts/language-setting.sh
. "$TBP_SOURCE_DIR/scripts/language-setting.sh"
saved_language=$(language_saved)
finish() {
  fakeamp --close >/dev/null 2>&1
  language_restore "$saved_language"
  display_stop
  rm -rf "$work"
}
trap finish EXIT

# Rows run in the background, a few side by side (Wine programs wait more than they compute);
# rows_checked waits for those started and judges them, in order. A row that depends on an
# earlier one's effect comes after a rows_checked.
slots=6
wait_for_slot() {
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n; done
}
row_want=() row_stream=() row_pattern=() row_command=() row_pids=() rows_judged=0
row() {
  local n=$rows
  rows=$((rows + 1))
  row_want[n]=$1 row_stream[n]=$2 row_pattern[n]=$3 row_command[n]=$4
  wait_for_slot
  (
    local began=$EPOCHREALTIME
    eval "$4" >"$work/row-$n.out" 2>"$work/row-$n.err"
    echo $? >"$work/row-$n.status"
    echo "$began $EPOCHREALTIME" >"$work/row-$n.time"
  ) &
  row_pids+=($!)
}
# A row that ended wrongly with nothing on either stream told nothing of its cause (seen once:
# exit 1 from a plain usage error, which the program cannot give). Shows how long it ran and
# reruns it once with Wine's error messages on; the row still counts as failed.
row_silent_failure() {
  local n=$1 began ended
  read -r began ended <"$work/row-$n.time"
  echo "  nothing on either stream after $(awk -v a="$began" -v b="$ended" \
    'BEGIN { printf "%.2f", b - a }') s; rerun with WINEDEBUG=err+all:" >&2
  (
    export WINEDEBUG=err+all
    eval "${row_command[n]}"
  ) >"$work/rerun.out" 2>"$work/rerun.err"
  echo "  rerun: exit $?" >&2
  head -n 20 "$work/rerun.out" | sed 's/^/  rerun out: /' >&2
  head -n 40 "$work/rerun.err" | sed 's/^/  rerun err: /' >&2
}
rows_checked() {
  local n status
  [ "${#row_pids[@]}" = 0 ] || wait "${row_pids[@]}" 2>/dev/null
  row_pids=()
  for ((n = rows_judged; n < rows; n++)); do
    status=$(cat "$work/row-$n.status" 2>/dev/null)
    if [ "$status" != "${row_want[n]}" ] ||
      ! grep -qE -- "${row_pattern[n]}" "$work/row-$n.${row_stream[n]}"; then
      echo "tools_cli.sh: ${row_command[n]}: exit $status (want ${row_want[n]}), ${row_stream[n]}" \
        "should match '${row_pattern[n]}'" >&2
      sed 's/^/  out: /' "$work/row-$n.out" >&2
      sed 's/^/  err: /' "$work/row-$n.err" >&2
      [ -s "$work/row-$n.out" ] || [ -s "$work/row-$n.err" ] || row_silent_failure "$n"
      failures=$((failures + 1))
    fi
  done
  rows_judged=$rows
}

# A program of this build in a Windows console: Wine gives one to a program started on a
# terminal, which `script` makes (200 columns wide). cmd sets the console's code page first
# (chcp CODE_PAGE) and starts the program; the Windows is a Russian one (ANSI code page 1251).
# Prints what the terminal shows, without the console's cursor codes and CRs.
in_console() {  # CODE_PAGE PROGRAM.exe ARGUMENTS...
  local page=$1 program="Z:${build//\//\\}\\bin\\$2"
  shift 2
  LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 SHELL=/bin/bash script -qec "stty cols 200; $(printf '%q ' \
    "${bare_wine[@]}" cmd /c "chcp $page & $program $*")" /dev/null </dev/null |
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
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

# tbphost check: each run once, in the background beside the other rows (at most
# $check_slots at a time), bounded so that a check that hangs fails its rows; `replay NAME`
# shows a run once it has ended. The small plug-ins built beside Plugin.TBP
# (tests/e2e/broken_plugins) fail the point of their fault.
check_bound=180  # TOOLS_CLI_TIMES=FILE appends each check's seconds to FILE
checked() {  # NAME ARGUMENTS...: starts `tbphost check ARGUMENTS`
  local name=$1
  shift
  wait_for_slot
  (
    local began=$SECONDS
    timeout "$check_bound" "$TBP_SOURCE_DIR/scripts/tbphost" "--$bits" check "$@" \
      >"$work/check-$name.out" 2>"$work/check-$name.err"
    echo $? >"$work/check-$name.status"
    [ -z "${TOOLS_CLI_TIMES:-}" ] || echo "check $name: $((SECONDS - began)) s" >>"$TOOLS_CLI_TIMES"
  ) &
}
replay() {
  cat "$work/check-$1.out"
  cat "$work/check-$1.err" >&2
  return "$(cat "$work/check-$1.status")"
}
plugin_other="$work/other.TBP"
"$TBP_SOURCE_DIR/tests/e2e/pe_machine.py" "$build/bin/Plugin.TBP" "$plugin_other" "$other_bits"
# The plug-in's macros as tbphost info lists them, and the length of its list (a two-byte LF CR
# between two names): what the check and info --json must say of them.
macro_names=$(tbphost info | sed -n 's/^  %//p')
[ -n "$macro_names" ] || fail "tbphost info lists no macros"
macro_count=$(wc -l <<<"$macro_names")
macro_bytes=$(($(tr -d '\n' <<<"$macro_names" | wc -c) + 2 * (macro_count - 1)))

# The broken plug-ins: the fault's name, and the failed point with its figure (its start, a
# regular expression). The rows of the 32-bit build are those whose code differs by bitness: the
# fault's exception code, the floating-point words, the pointer-sized error arguments.
# Under qemu-user a 32-bit fault (an access violation, the stack's guard page) arrives as an
# illegal instruction.
access_violation='exception (0xC0000005 \(access violation\)|0xC000001D \(illegal instruction\))'
stack_overflow='exception (0xC00000FD \(stack overflow\)|0xC000001D \(illegal instruction\))'
# The same breach in each of ECHO's 11 calls: the first three named, the rest counted.
each_echo() {
  local set
  for set in 'no parameters' 'empty texts' 'not numbers'; do printf '%%ECHO \\(%s\\): %s; ' "$set" "$1"; done
  printf 'and 8 more'
}
broken_both=(
  "crashes|errors: %ECHO \(no parameters\): $access_violation left the call"
  "changes_control_word|x87 control word: %ECHO \(no parameters\): 0x027F went in, 0x037F came back"
  "unmasks_float|x87 control word: TBP_Initialize: 0x[0-9A-F]{4} went in, 0x0240 came back"
  "unmasks_float|MXCSR: TBP_Initialize: 0x[0-9A-F]{4} went in, 0x0000 came back"
  "error_address|errors: %ECHO \(no parameters\): the error message cannot be read at the address it gives"
  "overflows_stack|errors: (%ECHO \(no parameters\): $stack_overflow left the call|the check.s process ended during %ECHO \(no parameters\): )"
  "error_in_stack|errors: $(each_echo "the error message lies in the calling thread's stack")$"
  "error_freed|errors: $(each_echo 'the error message changed after the thread ran on')$"
  "null_params|errors: %ECHO \(null parameter provider\): $access_violation left the call$"
  "changes_priority|thread priority: TBP_GetName: thread priority 0 went in, -2 came back \(7 calls\)$"
  "initialize_raises|start: exception 0xE0544250 left the plug-in in TBP_Initialize$"
  "initialize_raises|load and unload: 105 of 105 cycles failed to load or raised; 100 cycles of "
  "status_raises|start: exception 0xE0544250 left the plug-in in TBP_GetStatus$"
)
broken_64=(
  "leaks_reference|references: %ECHO \(no parameters\): result provider 1 left, parameter provider 0 left"
  "hangs|time bound: %ECHO \(no parameters\) did not return within 10 s; the check stopped there$"
  "throws_cxx|errors: the check.s process ended during %ECHO \(no parameters\): exception 0xE06D7363 \(a C\+\+ exception of Visual C\+\+\)$"
  "exits_process|errors: the check.s process ended during %ECHO \(no parameters\): exit code 0$"
  "exits_thread|results: %ECHO \(no parameters\): its thread ended inside the plug-in \(exit code 0\) instead of returning"
  "finalize_hangs|stop: TBP_Finalize did not return within 10 s; the check stopped there$"
  "leaks_memory|memory per call: memory grew: 100 calls of %ECHO \(no parameters\): .*, about 1[5-7][0-9]{3} bytes a call"
  "changes_process_state|process state: TBP_Initialize: current directory '[^']+' went in, 'C:\\\\' came back, error mode 0x8003 went in, 0x0000 came back \(106 calls\)$"
  "faults_later|[a-z0-9 ]+: the check.s process ended .*: $access_violation$"
  "error_arguments|errors: %ECHO \(no parameters\): the error exception has 15 arguments, not 2"
)
broken=("${broken_both[@]}")
[ "$bits" = 64 ] && broken+=("${broken_64[@]}")
# Each point is printed as it is judged: the first lines are there while the check still waits
# for the call that hangs (its status file is written only when it has ended).
watch_progress() {
  for _ in $(seq $((check_bound * 10))); do
    [ -e "$work/check-hangs.status" ] && return
    if grep -q '^PASS start: ' "$work/check-hangs.out" 2>/dev/null; then
      [ -e "$work/check-hangs.status" ] || echo "shown while the check runs" >"$work/progress"
      return
    fi
    sleep 0.1
  done
}
# Each once, the slowest first: the two that hang wait out the bound.
declare -A started=()
names=$(printf '%s\n' "${broken[@]%%|*}")
for name in $(grep -x -e hangs -e finalize_hangs <<<"$names") $names; do
  [ -n "${started[$name]:-}" ] && continue
  started[$name]=1
  checked "$name" "$build/bin/broken_$name.TBP"
  if [ "$name" = hangs ]; then watch_progress & fi
done
checked whole "$build/bin/whole.TBP"
checked other "$plugin_other"
if [ "$bits" = 64 ]; then
  checked exports "$build/bin/broken_missing_exports.TBP"
  checked json --json "$build/bin/broken_leaks_reference.TBP"
fi

usage='^usage: tbphost '
if [ "$bits" = 64 ]; then
  # The command line, the same code on both bitnesses.
  # exit stream text                                  command line
  row 0 out "$usage"                                  'tbphost --help'
  row 0 out '^  expand TEMPLATE'                      'tbphost --help'
  row 0 out '^tbphost \(Orvane’s plugin\) [0-9]'     'tbphost --plugin x --version'
  row 0 out '^Copyright '                             'tbphost --version'
  row 0 out '^License MIT'                            'tbphost --version'
  row 2 err "^Try 'tbphost --help' for more information\.$" 'tbphost frobnicate'
  row 2 err "$usage"                                  'tbphost'
  row 2 err 'unknown command frobnicate'              'tbphost frobnicate'
  row 2 err 'unknown option --frobnicate'             'tbphost --frobnicate info'
  row 2 err '--plugin needs a path'                   'tbphost --plugin'
  row 2 err 'unexpected argument extra'               'tbphost info extra'
  row 2 err 'unexpected argument x'                   'tbphost page --raw x'
  row 2 err 'unexpected argument x'                   'tbphost page x'
  row 2 err 'unexpected argument x'                   'tbphost setup x'
  row 2 err 'expand needs a template'                 'tbphost expand'
  row 1 err 'cannot load Z:\\nowhere\\Plugin\.TBP: no such file$' 'tbphost --plugin "Z:\nowhere\Plugin.TBP" info'
  row 1 err 'cannot load Z:\\nowhere\.TBP: no such file$' 'tbphost --plugin "Z:\nowhere.TBP" info'
  row 1 err 'cannot load .*bin: it is a folder$'     'tbphost --plugin "$build/bin" info'
  row 1 out '^FAIL file: no such file$'               'tbphost check "Z:\nowhere\Plugin.TBP"'
  row 1 err 'broken_missing_exports\.TBP is not a plug-in of this kind: missing exports TBP_GetInfo, TBP_Setup$' 'tbphost --plugin "$build/bin/broken_missing_exports.TBP" info'
  row 1 err 'cannot write the output: .+\([0-9]+\)$'  'tbphost info >/dev/full'
  row 1 err 'cannot write the output: '               'tbphost page >&-'
  row 1 err 'cannot write the output: '               'tbphost --help >/dev/full'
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
  row 2 err 'check: the plug-in is named twice'       'tbphost check --plugin a b'

  # fakeamp: help habits, --version, extra arguments, a playlist that is not there, the system's
  # words for a log it cannot open and a ready file it cannot write.
  row 0 out '^usage: fakeamp '                        'fakeamp -h'
  row 0 out '^usage: fakeamp '                        'fakeamp /?'
  row 0 out '^usage: fakeamp '                        'fakeamp help'
  row 0 out '^fakeamp \(Orvane’s plugin\) [0-9]+\.[0-9]+\.[0-9]+$' 'fakeamp --version'
  row 0 out '^Copyright '                             'fakeamp --version'
  row 2 err "^Try 'fakeamp --help' for more information\.$" 'fakeamp --frobnicate'
  row 2 err 'unexpected argument x after --help'      'fakeamp --help x'
  row 2 err 'unexpected argument x after --version'   'fakeamp --version x'
  row 2 err '--playlist: Z:\\nowhere\\a\.m3u cannot be read: .+ \([0-9]+\)$' 'fakeamp --playlist "Z:\nowhere\a.m3u"'
  row 2 err '--log: cannot open Z:\\nowhere\\fakeamp\.log: .+ \(3\)$' 'fakeamp --log "Z:\nowhere\fakeamp.log"'
  # Bounded: a player that went on without its ready file would run until it is closed.
  row 2 err '--ready: cannot write Z:\\nowhere\\ready: .+ \(3\)$' 'timeout 60 "${wine_run[@]}" "$build/bin/fakeamp.exe" --ready "Z:\nowhere\ready"'

  # A console window, in an English (437) and a Russian (866) code page, under a Windows whose
  # ANSI code page is 1251: the text shows as the characters it is (the name's apostrophe, the
  # Cyrillic verse, a Cyrillic path in an error), whatever the console's code page. Each row
  # also checks that cmd's chcp took.
  verse='import sys; lines = sys.stdin.read().split("\n")[1:5]; print("Cyrillic verse" if all(l and all("\u0400" <= c <= "\u04ff" or c in " ,.!?-" for c in l) for l in lines) else lines)'
  for page in 437 866; do
    row 0 out "^[^:]+: $page$"                        "in_console $page tbphost.exe info"
    row 0 out '^Name: +Orvane’s plugin$'              "in_console $page tbphost.exe info"
    row 0 out '^Cyrillic verse$'                      "in_console $page tbphost.exe expand '%LYRIC(1)' | PYTHONUTF8=1 python3 -c '$verse'"
    row 1 out '^tbphost: cannot load Z:\\нет\\P\.TBP: no such file$' "in_console $page tbphost.exe --plugin 'Z:\\нет\\P.TBP' info"
    row 0 out '^usage: fakeamp '                      "in_console $page fakeamp.exe --help"
    row 0 out '^  --folder DIR '                      "in_console $page fakeamp.exe --help"
    row 2 out '^fakeamp: --folder: Z:\\нет is not an existing folder$' "in_console $page fakeamp.exe --folder 'Z:\\нет'"
  done

  # info --json is JSON with the plug-in's own name (typographic apostrophe) and the macros of info.
  row 0 out "^Orvane’s plugin ${macro_names//$'\n'/ }\$" 'tbphost info --json | python3 -c "import json, sys; d = json.load(sys.stdin); print(d[\"name\"], *d[\"macros\"])"'
  # A reader that closes the pipe early: the run ends, quietly (status 1: not all was written).
  row 0 out '^status 1, stderr 0 bytes$'              'tbphost expand "%LYRIC(255)" "%LYRIC(255)" "%LYRIC(255)" 2>"$work/pipe.err" | head -c 10 >/dev/null; echo "status ${PIPESTATUS[0]}, stderr $(wc -c <"$work/pipe.err") bytes"'
  # The page is UTF-8 and says so, as the packaged pages do (the same code path).
  row 0 out '^<html><head><meta charset="utf-8"><style>' 'tbphost page'
  row 0 out '^valid UTF-8$'                           'LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 tbphost page | iconv -f UTF-8 -t UTF-8 >/dev/null && echo valid UTF-8'
fi

# Both bitnesses: a smoke (version, info, an error raised by the plug-in: its arguments are
# pointer-sized), the programs and files of this bitness and of the other.
row 0 out '^tbphost \(Orvane’s plugin\) [0-9]+\.[0-9]+\.[0-9]+$' 'tbphost --version'
row 0 out '^  %RAM$'                                'tbphost info'
row 1 err "%LYRIC: 'x' is not a valid integer value" 'tbphost expand "%LYRIC(x)" after'
row 1 out '^after$'                                 'tbphost expand "%LYRIC(x)" after'
row 1 err "cannot load .*fakeamp\.exe: it is a $bits-bit program \\($arch\\), not a DLL" 'tbphost --plugin "$build/bin/fakeamp.exe" info'

# Files that are no plug-in this tbphost can load, named in words. The other bitness is this
# build's Plugin.TBP with the machine in its PE header changed (the header is read first).
: >"$work/empty.TBP"
echo 'not a DLL' >"$work/text.TBP"
row 1 err "it is a $other_bits-bit DLL \($other_arch\); this tbphost is $bits-bit and loads $bits-bit plug-ins only: use the $other_bits-bit tbphost \(tools\\\\$other_arch\\\\tbphost\.exe in the package\)" 'tbphost --plugin "$plugin_other" info'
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

# The slow player still answers: paused (state 3, in English), and the log shows the queries as
# always (across bitnesses in the 64-bit build: the plug-in asks a 32-bit player).
rows_checked
language_store English
row 0 out '^Winamp paused'                          'tbphost expand %WINAMP'
rows_checked
row 0 out '^WM_USER 0 104'$'\r''$'                  'cat "$work/fakeamp.log"'
rows_checked

# fakeamp as the package's README.txt tells a user to run it on a 64-bit Windows: no --folder
# (its playlist goes into the temporary folder), and Winamp's uninstall entry pointed there with
# `reg add ... /reg:32`; the plug-in then shows the song's title. The entry goes again after.
fakeamp --close >/dev/null 2>&1
if [ "$bits" = 64 ]; then
  uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Winamp'
  "${wine_run[@]}" cmd /c "reg add $uninstall_key /v UninstallString /d \"%TEMP%\\UninstWA.exe\" /f /reg:32" \
    >/dev/null 2>&1
  fakeamp --state 1 --entry 'The Band - A Song|C:\Music\song.mp3' --ready "$player_win\\readme-ready" \
    >"$work/readme-player.out" 2>&1 &
  for _ in $(seq 600); do
    [ -e "$work/readme-ready" ] && break
    sleep 0.1
  done
  row 0 out '^Winamp is playing The Band - A Song$'   'tbphost expand %WINAMP'
  rows_checked
  fakeamp --close >/dev/null 2>&1
  "${wine_run[@]}" reg delete "$uninstall_key" /f /reg:32 >/dev/null 2>&1
fi

# The real plug-in's check presses Play, Pause and Stop: it runs once the player's rows are done,
# with no player. It passes every point, in both builds.
checked plugin

# Setup with a display: the question box comes up and is answered (Escape: Cancel, English),
# then the notice box (Return: OK). A key that reaches a box still being made is lost, so the
# key is sent again until the box is gone; each box at most 30 s, the whole setup at most 90 s.
answer_box() {
  local id="" seen=""
  for _ in $(seq 150); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      seen=1
      xdotool key --window "$id" "$2" 2>/dev/null
    elif [ -n "$seen" ]; then
      return 0
    fi
    sleep 0.2
  done
  return 1
}
if [ "$bits" != 64 ]; then
  :  # the same code as the 64-bit build's
elif ! command -v xdotool >/dev/null || [ -z "${DISPLAY:-}" ]; then
  echo "tools_cli.sh: setup with a display not tried (needs xdotool and DISPLAY)"
else
  tbphost setup >"$work/setup.out" 2>"$work/setup.err" &
  setup_pid=$!
  answer_box Settings Escape || echo "tools_cli.sh: setup: no question box" >&2
  answer_box Information Return || echo "tools_cli.sh: setup: no notice box" >&2
  for _ in $(seq 900); do
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$setup_pid" 2>/dev/null; then
    echo "tools_cli.sh: setup with a display did not end within 90 s" >&2
    pkill -P "$setup_pid" 2>/dev/null
    kill "$setup_pid" 2>/dev/null
  fi
  wait "$setup_pid"
  setup_status=$?
  if [ "$setup_status" != 0 ] || [ -s "$work/setup.err" ]; then
    echo "tools_cli.sh: setup with a display: exit $setup_status, $(cat "$work/setup.err")" >&2
    failures=$((failures + 1))
  fi
fi

# Every check has ended (each within its bound): their rows.
wait
row 0 out '^check passed: 20 of 20 points passed'    'replay plugin'
row 0 out '^PASS load and unload: '                 'replay plugin'
row 0 out '^PASS exports: all ten, at their ordinals 1 to 10$' 'replay plugin || true'
row 0 out "^PASS buffer TBP_GetMacroList: $macro_bytes bytes;" 'replay plugin || true'
row 0 out "^PASS macro list: $macro_count names, $macro_bytes bytes, separated by LF CR\$" 'replay plugin || true'
row 0 out "^PASS errors: [0-9]+ of $((macro_count * 11)) calls raised the error exception 0xE0544250" 'replay plugin || true'
row 0 out '^PASS memory per call: 100 calls of %WINAMP \(no parameters\)' 'replay plugin || true'
row 0 out '^PASS process state: '                   'replay plugin || true'
row 0 out '^PASS MXCSR: '                           'replay plugin || true'
row 0 out '^check passed: 20 of 20 points passed'   'replay whole'
row 1 out "^FAIL file: it is a $other_bits-bit DLL"  'replay other'
# Each broken plug-in: its point fails, the check ends with its summary and exits 1.
for entry in "${broken[@]}"; do
  name=${entry%%|*}
  row 1 out "^FAIL ${entry#*|}"                     "replay $name"
  row 1 out '^check FAILED: [0-9]+ of 20 points passed' "replay $name"
done
# TBP_Finalize follows a TBP_Initialize that returned, whatever came after it.
row 1 out '^SKIP stop: not called, as TBP_Initialize raised an exception$' 'replay initialize_raises'
row 1 out '^PASS stop: TBP_Finalize returned$'      'replay status_raises'
if [ "$bits" = 64 ]; then
  row 1 out '^FAIL references: %ECHO \(no parameters\): result provider 1 left, parameter provider 1 left' 'replay crashes'
  row 1 out '^FAIL exports: TBP_GetInfo missing; TBP_Setup missing; TBP_NeedConfig not at ordinal 8 \(no export there\)$' 'replay exports'
  row 1 out '^SKIP buffer TBP_GetInfo: TBP_GetInfo is missing$' 'replay exports'
  # A call that never returns: the check stops after the bound and skips what it did not reach.
  row 1 out '^SKIP load and unload: not reached: the check stopped at %ECHO \(no parameters\)$' 'replay hangs'
  row 0 out '^shown while the check runs$'           'cat "$work/progress"'
  row 1 out '^fail references$'                     'replay json | python3 -c "import json, sys; d = json.load(sys.stdin); [print(p[\"result\"], p[\"id\"]) for p in d[\"points\"] if p[\"result\"] != \"pass\"]; sys.exit(0 if d[\"passed\"] else 1)"'
fi

rows_checked
[ "$failures" = 0 ] || fail "$failures rows failed"
echo "tools_cli.sh: ok ($rows rows)"
