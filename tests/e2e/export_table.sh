#!/usr/bin/env bash
# The product file: a PE DLL (PE32 in the 32-bit build, PE32+ in the 64-bit one) named
# "Plugin.TBP" in its export table, exporting the ten entry points by undecorated name with
# their ordinals, importing from system DLLs only, marked for address-space randomisation
# (high-entropy too on 64-bit) and no-execute data, and carrying a version resource; the tools
# carry a version resource too, each with a copyright line and the product's name.
set -euo pipefail
build=$1
bits=${TBP_BITS:-32}
fail() { echo "export_table: $*" >&2; exit 1; }
if [ "$bits" = 64 ]; then
  objdump=x86_64-w64-mingw32-objdump format=pei-x86-64 magic=020b
else
  objdump=i686-w64-mingw32-objdump format=pei-i386 magic=010b
fi
dll="$build/bin/Plugin.TBP"
dump=$("$objdump" -p "$dll")

grep -q "file format $format" <<<"$dump" || fail "not a $bits-bit PE file"
grep -qE "^Magic[[:space:]]+$magic" <<<"$dump" || fail "optional header is not PE$([ "$bits" = 64 ] && echo 32+ || echo 32)"
grep -qE '^Name[[:space:]]+[0-9a-f]+ Plugin\.TBP$' <<<"$dump" || fail "export table name is not Plugin.TBP"

base=$(awk '/^Ordinal Base/ {print $3; exit}' <<<"$dump")
actual=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
  sed -nE 's/^[[:space:]]*\[[[:space:]]*([0-9]+)\] (.*)$/\1 \2/p' |
  awk -v base="$base" '{printf "%d %s\n", $1 + base, $2}' | sort -n)
# The export table as the plug-in's .def file lists it ("  TBP_Initialize   @1").
expected=$(sed -nE 's/^[[:space:]]+(TBP_[A-Za-z]+)[[:space:]]+@([0-9]+)[[:space:]]*$/\2 \1/p' \
  "$TBP_SOURCE_DIR/plugin/Plugin.def" | sort -n)
[ "$(wc -l <<<"$expected")" = 10 ] || fail "plugin/Plugin.def does not list ten exports"
[ "$actual" = "$expected" ] || fail "exports differ:"$'\n'"$actual"

imports=$(sed -nE 's/^[[:space:]]*DLL Name: (.*)$/\1/p' <<<"$dump" | tr 'A-Z' 'a-z' | sort -u)
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll | user32.dll | advapi32.dll | msvcrt.dll) ;;
    *) fail "imports a non-system DLL: $dll_name" ;;
  esac
done

# DllCharacteristics: 0x40 dynamic base, 0x100 NX compatible, 0x20 high-entropy addresses.
flags=$((16#$(awk '/^DllCharacteristics/ {print $2; exit}' <<<"$dump")))
(( flags & 0x40 )) || fail "not marked for address-space randomisation"
(( flags & 0x100 )) || fail "not marked for no-execute data"
if [ "$bits" = 64 ]; then (( flags & 0x20 )) || fail "not marked for high-entropy randomisation"; fi

for file in Plugin.TBP tbphost.exe fakeamp.exe; do
  "$objdump" -h "$build/bin/$file" | grep -q '\.rsrc' || fail "$file has no resources"
  # VS_VERSION_INFO in UTF-16, the key of a version resource.
  LC_ALL=C grep -qaP 'V\x00S\x00_\x00V\x00E\x00R\x00S\x00I\x00O\x00N\x00_\x00I\x00N\x00F\x00O' \
    "$build/bin/$file" || fail "$file has no version resource"
  # Its copyright line, and the product's name as the plug-in reports it (U+2019, the
  # typographic apostrophe).
  LC_ALL=C grep -qaP 'L\x00e\x00g\x00a\x00l\x00C\x00o\x00p\x00y\x00r\x00i\x00g\x00h\x00t\x00(?:\x00\x00)+C\x00o\x00p\x00y\x00' \
    "$build/bin/$file" || fail "$file has no LegalCopyright in its version resource"
  LC_ALL=C grep -qaP 'P\x00r\x00o\x00d\x00u\x00c\x00t\x00N\x00a\x00m\x00e\x00(?:\x00\x00)+O\x00r\x00v\x00a\x00n\x00e\x00\x19\x20s\x00' \
    "$build/bin/$file" || fail "$file does not name the product Orvane’s plugin"
done
echo "export_table: Plugin.TBP ($bits-bit) exports, imports and flags are as required"
