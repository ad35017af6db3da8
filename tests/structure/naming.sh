#!/usr/bin/env bash
# The naming rule (.clang-tidy in the root) over every source the native tree compiles and the
# project headers they include. $1: the source root, $2: the native build folder (its
# compile_commands.json). Prints each finding; exits 1 when there is one.
set -euo pipefail
root=$1
build=$2
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "naming: clang-tidy not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# GCC's precompiled headers mean nothing to clang: the same commands without them.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
sed -E 's/ -Winvalid-pch//g; s/ -include [^ ]*cmake_pch\.hxx//g' \
  "$build/compile_commands.json" >"$db/compile_commands.json"
# lyric_test.cpp is left out: clang-tidy 14 crashes on its Windows-1251 literals (its headers are
# checked through the sources that include them).
sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db/compile_commands.json" |
  grep -v -e '/cmake_pch' -e '/tests/unit/lyric_test\.cpp$' | sort -u >"$db/files"
status=0
xargs -P2 -n4 "$tidy" -p "$db" --quiet <"$db/files" >"$db/out" 2>"$db/err" || status=$?
# The findings, once each (a header is read by many sources).
grep -E '^[^ ].*: (warning|error): ' "$db/out" | sed "s|^$root/||" | sort -u || true
if [ "$status" -ne 0 ]; then
  grep -v -E '^[0-9]+ (warning|error)s? (generated|treated)|^Suppressed|^Use -header-filter|^$' \
    "$db/err" >&2 || true
  exit 1
fi
