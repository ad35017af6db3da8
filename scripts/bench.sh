#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure beside its floor or peer, measured
# side by side in the same run.
#   playlist lookup  (native)  entry 100,000 of a 100,000-entry M3U against a memchr line count
#   tag reads        (native)  titles of ~2,000 MP3 files: TID3v2 against TagLib and a 20-byte read
#   one macro call   (Wine)    TBP_ExecMacro("RAM") with a 20,000-entry playlist against a plain read
#                              and against the system calls a RAM call must make (the floor)
# The macro call is measured with the 32-bit build where this machine runs 32-bit programs
# natively, and with the 64-bit build where they run only emulated (an emulator's timings say
# nothing of the plug-in's) or not at all. The table names the build it measured.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# shellcheck source=scripts/bitness.sh
. scripts/bitness.sh
if [ "$(bitness_32)" = native ]; then
  wine_build=win32 wine_run=(scripts/wine-run) wine_bits=32
else
  wine_build=win64 wine_run=(scripts/wine-run --win64) wine_bits=64
fi
scripts/install-deps.sh
cmake --preset bench >/dev/null && cmake --build --preset bench >/dev/null
cmake --preset $wine_build >/dev/null && cmake --build --preset $wine_build >/dev/null
echo "bench: the macro call is measured with the $wine_bits-bit build ($wine_build; 32-bit programs: $(bitness_32))" >&2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "running playlist_bench ..." >&2
build/bench/bench/playlist_bench --benchmark_color=false >"$out/playlist" 2>&1
echo "running id3_bench (writes its corpus on the first run) ..." >&2
build/bench/bench/id3_bench --benchmark_color=false >"$out/id3" 2>&1
echo "running exec_macro_bench under Wine ($wine_bits-bit) ..." >&2
"${wine_run[@]}" build/$wine_build/bin/exec_macro_bench.exe >"$out/exec" 2>/dev/null

title=$(sed -nE 's/^title \/ floor = ([0-9.]+), file name \/ floor = ([0-9.]+).*/\1 \2/p' "$out/playlist")
rates=$(sed -nE 's/^files\/s: TID3v2 ([0-9]+), floor ([0-9]+)(, TagLib ([0-9]+))?.*/\1 \2 \4/p' "$out/id3")
exec_line=$(sed -nE 's/^TBP_ExecMacro\(RAM\) ([0-9]+) us, plain read ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec")
floor_line=$(sed -nE 's/^floor: TBP_ExecMacro\(RAM\) ([0-9]+) us, the system calls it must make ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec")
first_floor_line=$(sed -nE 's/^floor, first entry current: TBP_ExecMacro\(RAM\) ([0-9]+) us, the system calls it must make ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec")

read -r title_ratio name_ratio <<<"$title"
read -r ours floor taglib <<<"$rates"
read -r macro_us read_us macro_ratio <<<"$exec_line"
read -r floor_macro_us floor_us floor_ratio <<<"$floor_line"
read -r first_macro_us first_floor_us first_floor_ratio <<<"$first_floor_line"
printf '\n| benchmark | figure | floor or peer | ratio | goal |\n|---|---|---|---|---|\n'
printf '| playlist: title of entry 100,000 | - | memchr line count of the file | %s | at most 1.5 |\n' "$title_ratio"
printf '| playlist: file name of entry 100,000 | - | memchr line count of the file | %s | at most 1.5 |\n' "$name_ratio"
printf '| tags: TID3v2 title reads | %s files/s | TagLib %s files/s | %s | at least 3 |\n' \
  "$ours" "${taglib:-n/a}" "$(awk -v a="$ours" -v b="${taglib:-0}" 'BEGIN{ if (b>0) printf "%.1f", a/b; else print "n/a" }')"
printf '| tags: floor / TID3v2 | %s files/s | open + 20-byte read + close %s files/s | %s | at most 3 |\n' \
  "$ours" "$floor" "$(awk -v a="$ours" -v b="$floor" 'BEGIN{ printf "%.2f", b/a }')"
printf '| TBP_ExecMacro(RAM), 20,000 entries, Wine %s-bit | %s us | plain read of the file %s us | %s | (reported) |\n' \
  "$wine_bits" "$macro_us" "$read_us" "$macro_ratio"
printf '| TBP_ExecMacro(RAM), 20,000 entries, Wine %s-bit | %s us | the system calls it must make %s us | %s | at most 1.3 |\n' \
  "$wine_bits" "$floor_macro_us" "$floor_us" "$floor_ratio"
printf '| TBP_ExecMacro(RAM), first entry current, Wine %s-bit | %s us | the system calls it must make %s us | %s | (reported) |\n' \
  "$wine_bits" "$first_macro_us" "$first_floor_us" "$first_floor_ratio"
