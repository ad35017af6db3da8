#!/usr/bin/env bash
# The Pascal host's suite against this tree's Plugin.TBP: builds the toolchain when missing
# (scripts/pascal-toolchain.sh, once per machine), compiles the host for the tree's bitness,
# writes the expected answers (tbp_expected_answers, in the same prefix and locale), then runs
# the host under Wine. Its last line is "N passed, M failed".
#   pascal_host.sh BUILD_DIR        (TBP_SOURCE_DIR, TBP_BITS: 32 or 64)
set -euo pipefail
build=$1
fpc=${TBP_FPC_DIR:-$TBP_SOURCE_DIR/build/fpc}
out=$build/pascal
"$TBP_SOURCE_DIR/scripts/pascal-toolchain.sh" "$fpc"

if [ "$TBP_BITS" = 64 ]; then
  compile=(ppcx64 -Twin64 -Px86_64 -Fu"$fpc/units/x86_64-win64") wine=("$TBP_SOURCE_DIR/scripts/wine-run" --win64)
else
  compile=("$fpc/bin/ppcross386" -Twin32 -Pi386 -Fu"$fpc/units/i386-win32") wine=("$TBP_SOURCE_DIR/scripts/wine-run")
fi
rm -rf "$out"
mkdir -p "$out/units"
# -n: the system's fpc.cfg names Linux units. Warnings are errors.
nice -n 10 "${compile[@]}" -n -O2 -Sew -vew -FU"$out/units" -FE"$out" \
  "$TBP_SOURCE_DIR/tests/pascal/TbpPascalHost.dpr" >"$out/compile.log" 2>&1 ||
  { cat "$out/compile.log"; echo "pascal_host.sh: the Pascal host did not compile"; exit 1; }

"${wine[@]}" "$build/bin/tbp_expected_answers.exe" "Z:$out"
"${wine[@]}" "$out/TbpPascalHost.exe" "Z:$build/bin/Plugin.TBP" "Z:$out/answers.tsv"
