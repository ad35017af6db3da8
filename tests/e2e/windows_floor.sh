#!/usr/bin/env bash
# The oldest Windows the build supports (CMakeLists.txt): Windows XP (5.1) for the 32-bit build,
# XP x64 / Server 2003 (5.2) for the 64-bit one. The PE headers of Plugin.TBP and the tools say
# that version as their subsystem and OS version, and the DLL imports exactly the functions of
# tests/e2e/imports_<bits>.txt, each one there since that Windows: a new import fails here, so
# that the call is checked against the floor before the list takes it.
set -euo pipefail
build=$1
bits=${TBP_BITS:-32}
fail() { echo "windows_floor: $*" >&2; exit 1; }
if [ "$bits" = 64 ]; then
  objdump=x86_64-w64-mingw32-objdump floor=5.2
else
  objdump=i686-w64-mingw32-objdump floor=5.1
fi

for file in Plugin.TBP tbphost.exe fakeamp.exe; do
  dump=$("$objdump" -p "$build/bin/$file")
  for field in OSystem Subsystem; do
    version=$(awk -v major="Major${field}Version" -v minor="Minor${field}Version" \
      '$1 == major {a = $2} $1 == minor {b = $2} END {print a "." b}' <<<"$dump")
    [ "$version" = "$floor" ] || fail "$file: $field version $version, not $floor"
  done
done

# "dll function" per import, as objdump lists the import tables.
actual=$("$objdump" -p "$build/bin/Plugin.TBP" |
  awk '/^[[:space:]]*DLL Name:/ {dll = tolower($3)}
       /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ {print dll, $3}' | LC_ALL=C sort)
list="$TBP_SOURCE_DIR/tests/e2e/imports_$bits.txt"
expected=$(grep -v -e '^#' -e '^$' "$list" | LC_ALL=C sort)
[ -n "$actual" ] || fail "no import found in Plugin.TBP"
if [ "$actual" != "$expected" ]; then
  echo "windows_floor: Plugin.TBP ($bits-bit) imports differ from $list (< list, > DLL):" >&2
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' >&2 || true
  fail "a function new to the DLL must exist in Windows $floor before it joins the list"
fi
echo "windows_floor: Windows $floor in the headers; Plugin.TBP ($bits-bit) imports $(wc -l <<<"$actual") functions of the list"
