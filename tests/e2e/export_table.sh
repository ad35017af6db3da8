#!/usr/bin/env bash
# The product file: a 32-bit PE DLL named "Plugin.TBP" in its export table, exporting the ten
# entry points by undecorated name with their ordinals, importing from system DLLs only.
set -euo pipefail
dll="$1/bin/Plugin.TBP"
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail() { echo "export_table: $*" >&2; exit 1; }

grep -q 'file format pei-i386' <<<"$dump" || fail "not a 32-bit PE file"
grep -qE '^Magic[[:space:]]+010b' <<<"$dump" || fail "optional header is not PE32"
grep -qE '^Name[[:space:]]+[0-9a-f]+ Plugin\.TBP$' <<<"$dump" || fail "export table name is not Plugin.TBP"

base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$dump")
actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -nE 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\] (.*)$/\1 \2/p' |
  awk -v base="$base" '{printf "%d %s\n", $1 + base, $2}' | sort -n)
expected=$(cat <<'LIST'
1 TBP_Initialize
2 TBP_GetVersion
3 TBP_GetStatus
4 TBP_GetName
5 TBP_GetMacroList
6 TBP_GetInfo
7 TBP_Setup
8 TBP_NeedConfig
9 TBP_Finalize
10 TBP_ExecMacro
LIST
)
[ "$actual" = "$expected" ] || fail "exports differ:"$'\n'"$actual"

imports=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll) ;;
    *) fail "imports a non-system DLL: $dll_name" ;;
  esac
done
echo "export_table: Plugin.TBP exports and imports are as required"
