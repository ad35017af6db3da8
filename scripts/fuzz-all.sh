#!/usr/bin/env bash
# Runs every libFuzzer target for a longer time, two at a time, each from its committed seed
# corpus (fuzz/corpus/<target>/) plus a work corpus kept in build/fuzz-work/<target>/.
#   scripts/fuzz-all.sh [SECONDS_PER_TARGET]      (default 600)
# New crashes are written as build/fuzz-work/<target>/crash-*; a target that finds one fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-600}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

status=0
run_target() {
  local target=$1 work="build/fuzz-work/$1"
  mkdir -p "$work/corpus"
  if "build/fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$target" >"$work/log" 2>&1; then
    echo "fuzz-all: $target: $(grep -Eo 'Done [0-9]+ runs' "$work/log" | tail -1)"
  else
    echo "fuzz-all: $target FAILED, see $work/log"
    return 1
  fi
}
targets=$(find build/fuzz/fuzz -maxdepth 1 -type f -name '*_fuzz' -printf '%f\n' | sort)
pids=()
for target in $targets; do
  run_target "$target" & pids+=($!)
  if [ ${#pids[@]} -ge "$(nproc)" ]; then wait "${pids[0]}" || status=1; pids=("${pids[@]:1}"); fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit "$status"
