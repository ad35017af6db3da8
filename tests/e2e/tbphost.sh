#!/usr/bin/env bash
# tbphost as a user runs it: the wrapper script, the info listing, template expansion, and an
# error from the plug-in printed while the host goes on.
set -euo pipefail
export TBP_BUILD="$1"
host="$TBP_SOURCE_DIR/scripts/tbphost"
fail() { echo "tbphost.sh: $*" >&2; exit 1; }

info=$("$host" info)
grep -qx 'Name:        Orvane’s plugin' <<<"$info" || fail "info name: $info"
grep -qx '  %TAGINFO' <<<"$info" || fail "info macros: $info"

out=$("$host" expand 'a %ram b %NOPE c %WA_TRACK(x) d' 2>/dev/null)
[[ "$out" =~ ^a\ %ram\ b\ %NOPE\ c\ [A-Za-z]+\ d$ ]] || fail "expand: $out"

err=$("$host" expand 'before %LYRIC(2 ) after' 2>&1 >/dev/null)
out=$("$host" expand 'before %LYRIC(2 ) after' 2>/dev/null)
[ "$out" = "before  after" ] || fail "expand with error: '$out'"
grep -qF "tbphost: %LYRIC: '2 ' is not a valid integer value" <<<"$err" || fail "error text: $err"
echo "tbphost.sh: ok"
