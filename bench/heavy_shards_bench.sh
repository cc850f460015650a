#!/usr/bin/env bash
# Times the heavy search of the shared aquatictox table (322 compounds, 220 descriptors) at
# k = 4, C(220, 4) = 94,966,795 models: one velkor process, then `velkit heavy` on every core,
# checks that the reports are the same byte for byte and prints the wall and CPU times (the
# median of seven runs each) and the speed-up against the goal of 0.6 x the number of cores
# (0.8 x is the goal of a search of a minute or more, measured by bench/heavy_tail_bench.py).
# Not run by CTest.
#
#   bench/heavy_shards_bench.sh [BUILD_DIR] [K] [JOBS] [SHARDS]
#   (defaults: build, 4, all cores, velkit heavy's own choice of shards)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
k=${2:-4}
jobs=${3:-$(nproc)}
shards=${4:+--shards $4}
table=${QSAR_SHARED_DATA:-../shared/data}/qsar/aquatictox/aquatictox.txt
[ -f "$table" ] || { echo "shared data absent: $table" >&2; exit 1; }
velkor=$build/velkor/velkor
velkit=$build/velkit/velkit
[ -x "$velkor" ] && [ -x "$velkit" ] || { echo "build velkor and velkit in $build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Parameter block: 322 compounds, 220 descriptors, heavy, max 0.8, k, no removal, start 1.
{ printf '322\n220h\n0.8\n%s\n0\n0.8\n1\n' "$k"; cat "$table"; } >"$work/aquatictox.txt"

# "wall user": the elapsed seconds and the CPU seconds of the program and its children.
timed() {
  local TIMEFORMAT='%R %U'
  { time "$@" >/dev/null 2>"$work/stderr"; } 2>&1 || { cat "$work/stderr" >&2; return 1; }
}
# median LIST: the middle one of the numbers given
median() { printf '%s\n' "$@" | sort -g | sed -n "$(((${#} + 1) / 2))p"; }
runs=7
cd "$work"
load=$(cut -d' ' -f1 /proc/loadavg)
walls=() cpus=()
for _ in $(seq "$runs"); do
  read -r wall cpu < <(timed "$velkor" -f aquatictox.txt single.vkr)
  walls+=("$wall") cpus+=("$cpu")
done
single=$(median "${walls[@]}") single_cpu=$(median "${cpus[@]}")
walls=() cpus=()
for _ in $(seq "$runs"); do
  rm -rf sharded.vkr.shards-*
  # shellcheck disable=SC2086  # $shards is empty or two words
  read -r wall cpu < <(timed "$velkit" heavy --jobs "$jobs" $shards \
    --keep-shards aquatictox.txt sharded.vkr)
  walls+=("$wall") cpus+=("$cpu")
  cmp -s single.vkr sharded.vkr || { echo "the merged report differs from one process's" >&2; exit 1; }
done
sharded=$(median "${walls[@]}") sharded_cpu=$(median "${cpus[@]}")
count=$(find sharded.vkr.shards-* -name 'shard*.vkr' | wc -l)
printf 'aquatictox k=%s, median of %s runs each; load average before: %s\n' "$k" "$runs" "$load"
printf 'one process: %.3f s (CPU %.3f s)\n' "$single" "$single_cpu"
printf 'velkit heavy --jobs %s, %s parts in the last run: %.3f s (CPU %.3f s, %.2f x one process)\n' \
  "$jobs" "$count" "$sharded" "$sharded_cpu" "$(echo "$sharded_cpu / $single_cpu" | bc -l)"
printf 'speed-up %.2f on %s cores (goal %.1f); every merged report identical to one process'"'"'s\n' \
  "$(echo "$single / $sharded" | bc -l)" "$jobs" "$(echo "0.6 * $jobs" | bc -l)"
# What one part costs on its own, its start-up (reading, the screen's tables, the floor) and its
# share of the search: the first part of a split in as many parts as jobs, and a middle one.
part_ms() {
  local TIMEFORMAT='%R' times=()
  for _ in $(seq "$runs"); do
    times+=("$({ time VELKOR_SHARD="$1" "$velkor" -f aquatictox.txt part.vkr >/dev/null 2>&1; } 2>&1)")
  done
  median "${times[@]}" | awk '{printf "%.1f", $1 * 1000}'
}
middle=$(((jobs + 1) / 2))
printf 'one part of %s alone: VELKOR_SHARD=1/%s %s ms, %s/%s %s ms (median of %s)\n' "$jobs" \
  "$jobs" "$(part_ms "1/$jobs")" "$middle" "$jobs" "$(part_ms "$middle/$jobs")" "$runs"
