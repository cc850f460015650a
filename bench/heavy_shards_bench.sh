#!/usr/bin/env bash
# Times the heavy search of the shared aquatictox table (322 compounds, 220 descriptors) at
# k = 4, C(220, 4) = 94,966,795 models: one velkor process, then `velkit heavy` on every core,
# checks that both reports are the same byte for byte and prints the wall and CPU times and the
# speed-up against the goal of 0.6 x the number of cores (0.8 x is the goal of a search of a
# minute or more, measured by bench/heavy_tail_bench.py). Not run by CTest.
#
#   bench/heavy_shards_bench.sh [BUILD_DIR] [K] [JOBS] [SHARDS]
#   (defaults: build, 4, all cores, velkit heavy's own choice of shards)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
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
cd "$work"
load=$(cut -d' ' -f1 /proc/loadavg)
read -r single single_cpu < <(timed "$OLDPWD/$velkor" -f aquatictox.txt single.vkr)
# shellcheck disable=SC2086  # $shards is empty or two words
read -r sharded sharded_cpu < <(timed "$OLDPWD/$velkit" heavy --jobs "$jobs" $shards \
  --keep-shards aquatictox.txt sharded.vkr)
count=$(find sharded.vkr.shards-* -name 'shard*.vkr' | wc -l)
if cmp -s single.vkr sharded.vkr; then same=identical; else same=DIFFERENT; fi
printf 'aquatictox k=%s  one process: %.2f s (CPU %.2f s)\n' "$k" "$single" "$single_cpu"
printf 'velkit heavy --jobs %s, %s shards: %.2f s (CPU %.2f s, %.2f x one process)\n' \
  "$jobs" "$count" "$sharded" "$sharded_cpu" "$(echo "$sharded_cpu / $single_cpu" | bc -l)"
printf 'speed-up %.2f on %s cores (goal %.1f); reports %s; load average before: %s\n' \
  "$(echo "$single / $sharded" | bc -l)" "$jobs" "$(echo "0.6 * $jobs" | bc -l)" "$same" "$load"
# What one part costs on its own, its start-up (reading, the screen's tables, the floor) and its
# share of the search: the first part of a split in as many parts as jobs, and a middle one,
# median wall time of five runs each.
part_ms() {
  local TIMEFORMAT='%R'
  for _ in 1 2 3 4 5; do
    { time VELKOR_SHARD="$1" "$OLDPWD/$velkor" -f aquatictox.txt part.vkr >/dev/null 2>&1; } 2>&1
  done | sort -n | sed -n 3p | awk '{printf "%.1f", $1 * 1000}'
}
middle=$(((jobs + 1) / 2))
printf 'one part of %s alone: VELKOR_SHARD=1/%s %s ms, %s/%s %s ms (median of 5)\n' "$jobs" \
  "$jobs" "$(part_ms "1/$jobs")" "$middle" "$jobs" "$(part_ms "$middle/$jobs")"
[ "$same" = identical ]
