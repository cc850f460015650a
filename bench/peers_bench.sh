#!/usr/bin/env bash
# velkor and velkit against R's leaps (regsubsets) on the shared tables, measured in the same
# run: every row of the speed table, with medians of five. Not run by CTest.
#
#   bench/peers_bench.sh [BUILD_DIR] [selection]
#
# 1. forward selection, k = 10, meltingpoint (4401 x 202): the whole velkor process against
#    leaps' search alone (the table already in R's memory);
# 2. stepwise, k = 10, max 0.8, meltingpoint, against leaps' "seqrep";
# 3. the exhaustive search, k = 6 and 5, max 0.99, on the first 31 compounds and first 53
#    descriptors of aquatictox (the all-zero descriptors of those rows dropped for both, 47
#    remain), and the shared sets: k = 3 on phenet and fish_toxicity, k = 2 on aquatictox and
#    meltingpoint: velkor's process against leaps' "exhaustive" with nvmax = k; then the search
#    alone: candidates per second, the screen's reject rates, and instructions per candidate
#    (valgrind, on k = 6 of the 31 x 53 table);
# 4. velkit heavy on every core against one velkor process, aquatictox k = 4;
# 5. velkit validate --y-randomise 100 of a stepwise model of the first 300 compounds of
#    aquatictox, --jobs 1 against every core;
# and where the forward and stepwise runs spend their time (perf, when it can sample here).
# With `selection`, only rows 1 and 2 and those breakdowns.
# The search rows compare CPU seconds, the parallel rows wall-clock seconds. Other work on the
# machine slows every figure; the load average is printed with them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
data=${QSAR_SHARED_DATA:-$(pwd)/../shared/data}/qsar
velkor=$build/velkor/velkor
velkit=$build/velkit/velkit
bench=$build/bench/velkor_bench
for program in "$velkor" "$velkit" "$bench"; do
  [ -x "$program" ] || { echo "build velkor, velkit and velkor_bench in $build first" >&2; exit 1; }
done
[ -d "$data/meltingpoint" ] || { echo "shared data absent: $data" >&2; exit 1; }
peer=no
if command -v Rscript >/dev/null && Rscript -e 'library(leaps)' >/dev/null 2>&1; then peer=yes; fi
# `selection` as second argument: only the forward and stepwise rows and their breakdowns.
only_selection=no
[ "${2:-}" = selection ] && only_selection=yes
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# subset FILE ROWS COLUMNS OUT: the first ROWS compounds and COLUMNS descriptors of a table.
subset() {
  awk -v rows="$2" -v cols="$3" -F'\t' '
    NR == 1 { line = $1; for (j = 2; j <= cols + 1 && j <= NF; ++j) line = line "\t" $j;
              print line; next }
    !y && ($1 == "Y" || $1 == "y") { y = 1; print "Y"; next }
    !y { if (++r <= rows) { line = $1; for (j = 2; j <= cols && j <= NF; ++j) line = line "\t" $j;
                            print line } next }
    y { if (++a <= rows) print }' "$1" >"$4"
}
# with_block FILE M N LETTER MAX K OUT: a batch file with its parameter block.
with_block() {
  { printf '%s\n%s%s\n%s\n%s\n0\n0.8\n1\n' "$2" "$3" "$4" "$5" "$6"; cat "$1"; } >"$7"
}
# median of five runs of a command: its CPU seconds (user and system), which other work on the
# machine disturbs less than the wall clock; with `wall` first, the wall-clock seconds.
median5() {
  local clock=cpu
  if [ "$1" = wall ]; then clock=wall; shift; fi
  local t=()
  for _ in 1 2 3 4 5; do
    local TIMEFORMAT='%R %U %S' times
    times=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    if [ "$clock" = wall ]; then
      t+=("$(echo "$times" | awk '{ print $1 }')")
    else
      t+=("$(echo "$times" | awk '{ print $2 + $3 }')")
    fi
  done
  printf '%s\n' "${t[@]}" | sort -g | sed -n 3p
}
# leaps FILE METHOD K: median of five of regsubsets' search alone, in CPU seconds
leaps() {
  [ "$peer" = yes ] || { echo "-"; return; }
  Rscript --vanilla - "$1" "$2" "$3" <<'R' 2>/dev/null | tail -1
suppressMessages(library(leaps))
a <- commandArgs(TRUE)
lines <- readLines(a[1])
yi <- which(trimws(lines) %in% c("Y", "y"))[1]
X <- as.matrix(read.table(text = lines[2:(yi - 1)], header = FALSE))
y <- as.numeric(lines[(yi + 1):length(lines)])
y <- y[!is.na(y)]
X <- X[, colSums(X != 0) > 0, drop = FALSE]  # velkor drops the all-zero descriptors too
cpu <- function() { p <- proc.time(); p[["user.self"]] + p[["sys.self"]] }
t <- sapply(1:5, function(i) {
  s <- cpu()
  suppressWarnings(regsubsets(X, y, nvmax = as.integer(a[3]), method = a[2], really.big = TRUE))
  cpu() - s
})
cat(sprintf("%.3f\n", median(t)))
R
}
# row CASE VELKOR LEAPS GOAL; no ratio where either time is under 2 ms, the clock's grain
row() {
  local ratio="-"
  if [ "$3" != "-" ] && [ "$(echo "$2 >= 0.002 && $3 >= 0.002" | bc -l)" = 1 ]; then
    ratio=$(printf '%.2f' "$(echo "$3 / $2" | bc -l)")
  fi
  printf '%-58s %9.3f %9s %8s  %s\n' "$1" "$2" "$3" "$ratio" "$4"
}

# breakdown NAME DATA: where the selection run spends its CPU time, by the parts of the run
# (perf with call graphs, each part's share including what it calls). The candidates' fits are
# the strategy's own time outside the table, the critical values and the report blocks.
breakdown() {
  printf '\nWhere the %s run spends its time (perf, Release build, share of the whole process):\n' "$1"
  if ! perf record -e cpu-clock -F 4000 --call-graph dwarf -o "$work/perf.data" "$velkor" -f \
    "$2" "$work/perf.vkr" >/dev/null 2>&1; then
    echo "  perf can not sample here"
    return
  fi
  perf report -i "$work/perf.data" --stdio --children -g none 2>/dev/null | awk '
    /^ +[0-9.]+%/ {
      share = $1; sub("%", "", share); name = $NF
      if (!(name in seen)) { seen[name] = 1; part[name] = share }
    }
    function p(name) { return (name in part) ? part[name] : 0 }
    END {
      strategy = p("velkor::forward") + p("velkor::stepfor")
      reading = p("velkor::read_data_section") + p("velkor::data_set_fingerprint")
      table = p("velkor::prepare_cross_products")
      critical = p("velkor::tcrit") + p("velkor::fcrit")
      blocks = p("velkor::print_model_block")
      estimate = p("velkor::loo_estimate"); refits = p("velkor::loo_refits")
      printf "  %-58s %5.1f %%\n", "reading the data file", reading
      printf "  %-58s %5.1f %%\n", "the table of cross-products", table
      printf "  %-58s %5.1f %%\n", "critical values", critical
      printf "  %-58s %5.1f %%\n", "the candidate fits and the first step", strategy - table - critical - blocks
      printf "  %-58s %5.1f %%\n", "report blocks: leave-one-out Q2 from one fit, and its bound", estimate
      printf "  %-58s %5.1f %%\n", "report blocks: the refits where that bound can not decide", refits
      printf "  %-58s %5.1f %%\n", "report blocks: SE, the fit without constant, r max, v2", blocks - estimate - refits
      printf "  %-58s %5.1f %%\n", "everything else (start, output, exit)", 100 - reading - strategy
    }'
}
printf 'load average before: %s; %s cores; leaps installed: %s\n\n' \
  "$(cut -d' ' -f1-3 /proc/loadavg)" "$cores" "$peer"
printf '%-58s %9s %9s %8s  %s\n' "case (CPU seconds, median of 5)" "velkor" "leaps" "leaps/v" \
  "goal"
mp=$data/meltingpoint/meltingpoint.txt
with_block "$mp" 4401 202 f 0.8 10 "$work/mp_f.txt"
with_block "$mp" 4401 202 s 0.8 10 "$work/mp_s.txt"
cp "$mp" "$work/mp.txt"
row "forward k = 10, meltingpoint (velkor process; leaps search)" \
  "$(median5 "$velkor" -f "$work/mp_f.txt" "$work/f.vkr")" "$(leaps "$work/mp.txt" forward 10)" \
  "velkor <= leaps"
row "stepwise k = 10, max 0.8, meltingpoint (leaps seqrep)" \
  "$(median5 "$velkor" -f "$work/mp_s.txt" "$work/s.vkr")" "$(leaps "$work/mp.txt" seqrep 10)" \
  "velkor <= leaps"
if [ "$only_selection" = yes ]; then
  breakdown forward "$work/mp_f.txt"
  breakdown stepwise "$work/mp_s.txt"
  exit 0
fi
# exhaustive_row CASE TABLE M N MAX K GOAL: the whole velkor process on TABLE with a parameter
# block for the exhaustive search against leaps' exhaustive search of the same table.
exhaustive_row() {
  with_block "$2" "$3" "$4" h "$5" "$6" "$work/exhaustive.txt"
  row "$1" "$(median5 "$velkor" -f "$work/exhaustive.txt" "$work/exhaustive.vkr")" \
    "$(leaps "$2" exhaustive "$6")" "$7"
}
subset "$data/aquatictox/aquatictox.txt" 31 53 "$work/aq31.txt"
with_block "$work/aq31.txt" 31 53 h 0.99 6 "$work/aq31_h.txt"
cp "$data/phenet/phenet.txt" "$work/ph.txt"
cp "$data/fish_toxicity/fish_toxicity.txt" "$work/fish.txt"
cp "$data/aquatictox/aquatictox.txt" "$work/aq.txt"
exhaustive_row "exhaustive k = 6, max 0.99, aquatictox 31 x 53 (47 used)" "$work/aq31.txt" 31 53 \
  0.99 6 ">= 3x faster"
exhaustive_row "exhaustive k = 5, max 0.99, aquatictox 31 x 53" "$work/aq31.txt" 31 53 0.99 5 \
  "never slower"
exhaustive_row "exhaustive k = 3, max 0.99, phenet 22 x 110" "$work/ph.txt" 22 110 0.99 3 \
  "never slower"
exhaustive_row "exhaustive k = 3, fish_toxicity 908 x 6" "$work/fish.txt" 908 6 1.01 3 "never slower"
exhaustive_row "exhaustive k = 2, aquatictox 322 x 220" "$work/aq.txt" 322 220 1.01 2 "never slower"
exhaustive_row "exhaustive k = 2, meltingpoint 4401 x 202" "$work/mp.txt" 4401 202 1.01 2 \
  "never slower"
echo "(velkor: the whole process, reading the table included; leaps: its search alone. On"
echo " aquatictox k = 3 leaps stops on the table's linear dependencies, so it has no row. No"
echo " ratio where a time is under 2 ms: the 20 candidates of fish_toxicity k = 3 take leaps less"
echo " than the clock's grain, and velkor's process is reading 908 compounds and the report.)"
# The same searches alone on both sides: velkor's in the library (wall clock, median of three,
# the table read beforehand), leaps' regsubsets call.
alone() {
  "$bench" --table "$1" "$2" "$3" "$4" "$5" | sed -n 's/.*seconds \([0-9.]*\) .*/\1/p'
}
printf '\nThe same exhaustive searches, both sides the search alone (velkor: library, wall clock):\n'
row "k = 6, max 0.99, aquatictox 31 x 53" "$(alone "$work/aq31.txt" 31 53 6 0.99)" \
  "$(leaps "$work/aq31.txt" exhaustive 6)" ">= 3x faster"
row "k = 3, max 0.99, phenet 22 x 110" "$(alone "$work/ph.txt" 22 110 3 0.99)" \
  "$(leaps "$work/ph.txt" exhaustive 3)" "never slower"
row "k = 3, fish_toxicity 908 x 6" "$(alone "$work/fish.txt" 908 6 3 1.01)" \
  "$(leaps "$work/fish.txt" exhaustive 3)" "never slower"
row "k = 2, aquatictox 322 x 220" "$(alone "$work/aq.txt" 322 220 2 1.01)" \
  "$(leaps "$work/aq.txt" exhaustive 2)" "never slower"
row "k = 2, meltingpoint 4401 x 202" "$(alone "$work/mp.txt" 4401 202 2 1.01)" \
  "$(leaps "$work/mp.txt" exhaustive 2)" "never slower"

printf '\nThe exhaustive search of aquatictox 31 x 53 in the library alone (no reading, no report\n'
printf 'file), where its candidates went, and its instructions per candidate:\n'
"$bench" --table "$work/aq31.txt" 31 53 6 0.99
"$bench" --table "$work/aq31.txt" 31 53 5 0.99
if command -v valgrind >/dev/null; then
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$velkor" -f \
    "$work/aq31_h.txt" "$work/h6.vkr" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  candidates=$(awk 'BEGIN { n = 47; k = 6; c = 1; for (i = 0; i < k; ++i) c = c * (n - i) / (i + 1); printf "%.0f", c }')
  printf 'k = 6: %s instructions for %s candidates, %.0f per candidate (the whole process)\n' \
    "$instructions" "$candidates" "$(echo "$instructions / $candidates" | bc -l)"
fi

printf '\nvelkit heavy on %s cores against one velkor process, aquatictox k = 4:\n' "$cores"
bash bench/heavy_shards_bench.sh "$(realpath --relative-to=. "$build")" 4 "$cores" | sed 's/^/  /' || true

printf '\nvelkit validate --y-randomise 100, stepwise k = 5 on aquatictox 300 x 220:\n'
subset "$data/aquatictox/aquatictox.txt" 300 220 "$work/aq300.txt"
with_block "$work/aq300.txt" 300 220 s 0.8 5 "$work/aq300_s.txt"
"$velkor" -f "$work/aq300_s.txt" "$work/aq300_s.vkr" >/dev/null
validate() {
  "$velkit" validate "$work/aq300_s.vkr" --train "$work/aq300_s.txt" --y-randomise 100 \
    --jobs "$1" --out "$work/v$1" >/dev/null 2>&1
}
one=$(median5 wall validate 1)
all=$(median5 wall validate "$cores")
# The summaries say when they were made (to the minute); everything else must be the same.
if cmp -s <(grep -v '"generated":' "$work/v1/summary.json") \
  <(sed "s|/v$cores/|/v1/|g" "$work/v$cores/summary.json" | grep -v '"generated":'); then
  same=identical
else
  same=DIFFERENT
fi
printf '  wall clock, --jobs 1: %.2f s; --jobs %s: %.2f s; speed-up %.2f; summaries %s\n' "$one" "$cores" \
  "$all" "$(echo "$one / $all" | bc -l)" "$same"

breakdown forward "$work/mp_f.txt"
breakdown stepwise "$work/mp_s.txt"
