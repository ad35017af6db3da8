#!/usr/bin/env bash
# tbphost as a user runs it: the wrapper script, the info listing, template expansion, and an
# error from the plug-in printed while the host goes on (and then exits 1).
set -euo pipefail
export TBP_BUILD="$1"
host="$TBP_SOURCE_DIR/scripts/tbphost"
fail() { echo "tbphost.sh: $*" >&2; exit 1; }

info=$("$host" info)
grep -qx 'Name:        Orvane’s plugin' <<<"$info" || fail "info name: $info"
grep -qx '  %TAGINFO' <<<"$info" || fail "info macros: $info"

out=$("$host" expand 'a %ram b %NOPE c %WA_TRACK(x) d' 2>/dev/null)
[[ "$out" =~ ^a\ %ram\ b\ %NOPE\ c\ [A-Za-z]+\ d$ ]] || fail "expand: $out"

err=$("$host" expand 'before %LYRIC(2 ) after' 2>&1 >/dev/null) || true
status=0
out=$("$host" expand 'before %LYRIC(2 ) after' 2>/dev/null) || status=$?
[ "$out" = "before  after" ] || fail "expand with error: '$out'"
[ "$status" = 1 ] || fail "expand with error: exit $status"
grep -qF "tbphost: %LYRIC: '2 ' is not a valid integer value" <<<"$err" || fail "error text: $err"
echo "tbphost.sh: ok"
