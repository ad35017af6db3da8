#!/usr/bin/env bash
# Runs every benchmark BENCH_RUNS times (default 5) as a whole program and prints one table: each
# figure beside its floor or peer, measured side by side in the same run, as the median of the
# runs with their lowest and highest value, and the goal it is held to.
#   playlist lookup  (native)  entry 100,000 of a 100,000-entry M3U against a memchr line count
#   tag reads        (native)  titles of ~2,000 MP3 files: TID3v2 against TagLib, a 20-byte read,
#                              and the system calls TID3v2 makes (the same reads and size queries)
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
runs=${BENCH_RUNS:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Each run's figures, one line per run in $out/<name>.
for run in $(seq "$runs"); do
  echo "run $run of $runs: playlist_bench, id3_bench (writes its corpus on the first run), exec_macro_bench under Wine ($wine_bits-bit) ..." >&2
  build/bench/bench/playlist_bench --benchmark_color=false --benchmark_enable_random_interleaving=true \
    >"$out/playlist.txt" 2>&1
  build/bench/bench/id3_bench --benchmark_color=false --benchmark_enable_random_interleaving=true \
    >"$out/id3.txt" 2>&1
  "${wine_run[@]}" build/$wine_build/bin/exec_macro_bench.exe >"$out/exec.txt" 2>/dev/null
  sed -nE 's/^title \/ floor = ([0-9.]+), file name \/ floor = ([0-9.]+).*/\1 \2/p' "$out/playlist.txt" >>"$out/playlist"
  # TID3v2, the 20-byte floor, TagLib (empty without it), the same calls' floor.
  sed -nE 's/^files\/s: TID3v2 ([0-9]+), floor ([0-9]+), same calls ([0-9]+)(, TagLib ([0-9]+))?.*/\1 \2 \5 \3/p' \
    "$out/id3.txt" >>"$out/id3"
  sed -nE 's/^system calls per title: TID3v2 ([0-9.]+) .*/\1/p' "$out/id3.txt" >>"$out/id3calls"
  sed -nE 's/^TBP_ExecMacro\(RAM\) ([0-9]+) us, plain read ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec.txt" >>"$out/exec"
  sed -nE 's/^floor: TBP_ExecMacro\(RAM\) ([0-9]+) us, the system calls it must make ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec.txt" >>"$out/floor"
  sed -nE 's/^floor, first entry current: TBP_ExecMacro\(RAM\) ([0-9]+) us, the system calls it must make ([0-9]+) us, ratio ([0-9.]+).*/\1 \2 \3/p' "$out/exec.txt" >>"$out/first"
done

# column FILE N [EXPR]: the median of column N (or of an awk expression over the columns) across
# the runs, then its range: "median (min-max)"; "n/a" when no run gave it.
column() {
  awk "{ v = ${3:-\$$2}; if (v != \"\" && v > 0) print v }" "$1" | sort -g |
    awk -v digits="${4:-2}" '{ v[NR] = $1 }
      END { if (NR == 0) { print "n/a"; exit }
            f = "%." digits "f"
            printf f " (" f "-" f ")\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

printf '\nMedians of %s runs (lowest-highest).\n' "$runs"
printf '\n| benchmark | figure | floor or peer | ratio | goal |\n|---|---|---|---|---|\n'
printf '| playlist: title of entry 100,000 | - | memchr line count of the file | %s | at most 1.15 |\n' \
  "$(column "$out/playlist" 1)"
printf '| playlist: file name of entry 100,000 | - | memchr line count of the file | %s | at most 1.15 |\n' \
  "$(column "$out/playlist" 2)"
printf '| tags: TID3v2 title reads, time per file | %s files/s | open + 20-byte read + close %s files/s | %s | at most 1.2 |\n' \
  "$(column "$out/id3" 1 '' 0)" "$(column "$out/id3" 2 '' 0)" "$(column "$out/id3" 0 '$2 / $1')"
printf '| tags: the same, against the system calls it makes | %s files/s | the same reads and size queries %s files/s | %s | (reported) |\n' \
  "$(column "$out/id3" 1 '' 0)" "$(column "$out/id3" 4 '' 0)" "$(column "$out/id3" 0 '$4 / $1')"
printf '| tags: the system calls alone, against the floor | %s files/s | open + 20-byte read + close %s files/s | %s | (reported) |\n' \
  "$(column "$out/id3" 4 '' 0)" "$(column "$out/id3" 2 '' 0)" "$(column "$out/id3" 0 '$2 / $4')"
printf '| tags: system calls per title | %s | open + read + close: 3 | - | (reported) |\n' \
  "$(column "$out/id3calls" 1)"
printf '| tags: TID3v2 against TagLib, files/s | %s files/s | TagLib %s files/s | %s | (reported) |\n' \
  "$(column "$out/id3" 1 '' 0)" "$(column "$out/id3" 3 '' 0)" "$(column "$out/id3" 0 '$3 > 0 ? $1 / $3 : 0')"
printf '| TBP_ExecMacro(RAM), 20,000 entries, Wine %s-bit | %s us | plain read of the file %s us | %s | (reported) |\n' \
  "$wine_bits" "$(column "$out/exec" 1 '' 0)" "$(column "$out/exec" 2 '' 0)" "$(column "$out/exec" 3)"
printf '| TBP_ExecMacro(RAM), 20,000 entries, Wine %s-bit | %s us | the system calls it must make %s us | %s | at most 1.2 |\n' \
  "$wine_bits" "$(column "$out/floor" 1 '' 0)" "$(column "$out/floor" 2 '' 0)" "$(column "$out/floor" 3)"
printf '| TBP_ExecMacro(RAM), first entry current, Wine %s-bit | %s us | the system calls it must make %s us | %s | (reported) |\n' \
  "$wine_bits" "$(column "$out/first" 1 '' 0)" "$(column "$out/first" 2 '' 0)" "$(column "$out/first" 3)"
