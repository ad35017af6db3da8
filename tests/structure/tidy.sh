#!/usr/bin/env bash
# clang-tidy over a build tree's sources, with the root .clang-tidy (the naming rule) and the
# project headers they include. Prints each finding; exits 1 when there is one.
#   tidy.sh ROOT BUILD                  the naming rule over every source the native tree compiles
#   tidy.sh ROOT BUILD --win32 TRIPLE   the naming rule and the bug-finding checks below over
#                                       every *_win32.cpp a Windows tree compiles, read as MinGW
#                                       g++ reads them (TRIPLE: x86_64-w64-mingw32, ...)
# BUILD is the tree's folder (its compile_commands.json).
set -euo pipefail
root=$1
build=$2
mode=${3:-}
triple=${4:-}
tidy=$(command -v clang-tidy-14 || command -v clang-tidy || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy not found (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
clang=$(command -v clang++-14 || command -v clang++ || true)
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
python3 "$root/tests/structure/tidy_database.py" "$build/compile_commands.json" "$db" "$clang" \
  ${triple:+"$triple"}
checks=()
if [ "$mode" = --win32 ]; then
  grep '_win32\.cpp$' "$db/files" >"$db/sources" || true
  # Besides the naming rule, the checks that find bugs (bugprone-*, clang-analyzer-*), less:
  #  - easily-swappable-parameters: it judges an interface's shape, not a fault (two strings or
  #    two numbers side by side, as Win32's own signatures have them);
  #  - implicit-widening-of-multiplication-result: it fires on sizes written as products of
  #    literals (64 * 1024), which the compiler evaluates and would refuse on overflow;
  #  - reserved-identifier: the naming rule already refuses such names, and this check was a
  #    fifth of the time.
  checks=(--checks="readability-identifier-naming,bugprone-*,clang-analyzer-*,\
-bugprone-easily-swappable-parameters,-bugprone-implicit-widening-of-multiplication-result,\
-bugprone-reserved-identifier")
else
  # lyric_test.cpp is left out: clang-tidy 14 crashes on its Windows-1251 literals (its headers
  # are checked through the sources that include them).
  grep -v -e '/cmake_pch' -e '/tests/unit/lyric_test\.cpp$' "$db/files" >"$db/sources" || true
fi
[ -s "$db/sources" ] || { echo "tidy: no source to check in $build" >&2; exit 1; }
status=0
xargs -P2 -n4 "$tidy" -p "$db" --quiet "${checks[@]}" <"$db/sources" >"$db/out" 2>"$db/err" ||
  status=$?
# The findings, once each (a header is read by many sources).
grep -E '^[^ ].*: (warning|error): ' "$db/out" | sed "s|^$root/||" | sort -u || true
if [ "$status" -ne 0 ]; then
  grep -v -E '^[0-9]+ (warning|error)s? (generated|treated)|^Suppressed|^Use -header-filter|^$' \
    "$db/err" >&2 || true
  exit 1
fi
echo "tidy: $(wc -l <"$db/sources") sources, no finding"
