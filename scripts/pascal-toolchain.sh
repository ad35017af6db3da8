#!/usr/bin/env bash
# Builds what the Pascal host needs beside Debian's Free Pascal: the x86_64-win64 RTL (with the
# installed ppcx64), a ppcross386 compiler from the compiler sources, and the i386-win32 RTL
# (with that compiler), into build/fpc (or the folder given). Work already done for this
# compiler version is skipped. The build's output goes to build/fpc/build.log; a failure is
# said in one line, and the exit status is non-zero.
#   scripts/pascal-toolchain.sh [OUTPUT_DIR]
# Afterwards: OUTPUT_DIR/bin/ppcross386, OUTPUT_DIR/units/{i386-win32,x86_64-win64}.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/fpc}
mkdir -p "$out"
out=$(cd "$out" && pwd)
log=$out/build.log

fail() {
  if [ -s "$log" ]; then
    echo "pascal-toolchain: FAILED: $* (log: $log)" >&2
  else
    echo "pascal-toolchain: FAILED: $*" >&2
  fi
  exit 1
}

command -v ppcx64 >/dev/null || fail "no ppcx64 (install fp-compiler-3.2.2: scripts/install-deps.sh)"
version=$(ppcx64 -iV)
source=${TBP_FPC_SOURCE:-/usr/share/fpcsrc/$version}
[ -f "$source/rtl/win64/buildrtl.pp" ] ||
  fail "no Free Pascal sources in $source (install fpc-source-$version: scripts/install-deps.sh)"
compiler_home=$(dirname "$(readlink -f "$(command -v ppcx64)")")
message_file=$compiler_home/msg/errore.msg
linux_units=$compiler_home/units/x86_64-linux/rtl
[ -f "$message_file" ] || fail "no $message_file (fp-compiler-$version is incomplete)"

# One build at a time (the two Wine lanes may both ask for it).
exec 9>"$out.lock"
flock 9
stamp=$out/stamp
key="fpc $(ppcx64 -iW) $source"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  exit 0
fi
rm -rf "${out:?}/bin" "$out/units" "$out/work" "$stamp"
mkdir -p "$out/bin" "$out/work/msg" "$out/work/compiler"
: >"$log"
started=$SECONDS

# An RTL for one Windows target, in the order of its Makefile: the system unit, objpas, then
# buildrtl.pp, which pulls in sysutils, windows, classes, dynlibs and the rest. (Compiled from
# outside the RTL's folders, whose own files would shadow the include paths.)
build_rtl() {  # COMPILER TARGET CPU FOLDER
  local rtl=$source/rtl units=$out/units/$3-$4
  local compile=(nice -n 10 "$1" -n -T"$2" -P"$3" -Ur -Xs -O2 -FU"$units" -FE"$units"
    -Fi"$rtl/inc" -Fi"$rtl/$3" -Fi"$rtl/win" -Fi"$rtl/win/wininc" -Fi"$rtl/$4" -Fi"$rtl/objpas"
    -Fi"$rtl/objpas/sysutils" -Fi"$rtl/objpas/classes" -Fu"$units" -Fu"$rtl/inc" -Fu"$rtl/$3"
    -Fu"$rtl/win" -Fu"$rtl/win/wininc" -Fu"$rtl/objpas" -Fu"$rtl/$4")
  mkdir -p "$units"
  (cd "$out/work" && "${compile[@]}" -Us -Sg "$rtl/$4/system.pp" &&
    "${compile[@]}" "$rtl/objpas/objpas.pp" && "${compile[@]}" "$rtl/$4/buildrtl.pp") >>"$log" 2>&1
}

echo "== x86_64-win64 RTL" >>"$log"
build_rtl ppcx64 win64 x86_64 win64 || fail "the x86_64-win64 RTL did not build"

# The compiler's message texts (the source package has no compiler/msg): msg2inc makes
# msgtxt.inc and msgidx.inc from the installed errore.msg.
echo "== msg2inc" >>"$log"
(cd "$out/work/msg" && nice -n 10 ppcx64 -n -Fu"$linux_units" -FE. "$source/compiler/utils/msg2inc.pp" &&
  ./msg2inc "$message_file" msg msg) >>"$log" 2>&1 || fail "msg2inc did not make the message texts"

echo "== ppcross386" >>"$log"
(cd "$out/work/compiler" && nice -n 10 ppcx64 -n -O2 -Xs -di386 -dGDB -dBROWSERLOG \
  -Fu"$linux_units" -Fi"$out/work/msg" -Fu"$source/compiler" -Fi"$source/compiler" \
  -Fu"$source/compiler/i386" -Fi"$source/compiler/i386" -Fu"$source/compiler/x86" \
  -Fi"$source/compiler/x86" -Fu"$source/compiler/systems" -FU. -FE"$out/bin" -oppcross386 "$source/compiler/pp.pas") >>"$log" 2>&1 ||
  fail "ppcross386 did not build"

echo "== i386-win32 RTL" >>"$log"
build_rtl "$out/bin/ppcross386" win32 i386 win32 || fail "the i386-win32 RTL did not build"

rm -rf "$out/work"
echo "$key" >"$stamp"
echo "pascal-toolchain: built ppcross386 and the Windows RTLs in $((SECONDS - started)) s ($out)"
