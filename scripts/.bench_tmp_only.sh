#!/usr/bin/env bash
# Whole-process times of the kit's programs against their floors: each
# command is run in turn with the one it is measured against (A B A B ...),
# so that a drift in the machine's speed moves both alike, and the ratio A/B
# is taken pair by pair; the medians are printed, one slow or lucky run does
# not move them. Wall-clock time from start to exit, start-up included.
#
#   bash scripts/bench.sh [BUILD_DIR]     # default: build
#   RUNS=21 bash scripts/bench.sh         # pairs per case (default 11)
#
# The floors: an empty process (/bin/true) for the batch analysis, the batch
# analysis of the largest study for its bootstrap (B = 1000), and for
# the plot export kit_floor_qt, a minimal Qt program of ours that writes a
# page of the same format (built with the benchmarks, KIT_BUILD_BENCHMARKS).
# R, where installed, writes a PDF plot beside the export, and the figure of
# the largest study in PDF and PNG beside the figure's, for comparison.
# Only prints figures: no limit, no pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${RUNS:-11}
warmup=${WARMUP:-1}
orvik=$build/bin/orvik
floor=$build/plot/qt/kit_floor_qt
data=samples/fruits.txt

for program in "$orvik"; do
  if [[ ! -x $program ]]; then
    echo "bench.sh: $program is missing: build the kit with the benchmarks (KIT_BUILD_BENCHMARKS=ON) into $build" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds on the wall clock into `now`: bash's own clock where it has
# one (nothing started to read it), else date's.
read_clock() {
  if [[ -n ${EPOCHREALTIME:-} ]]; then
    now=${EPOCHREALTIME/[^0-9]/}
  else
    now=$(($(date +%s%N) / 1000))
  fi
}

# Runs the command in "$@" once, its output thrown away, and leaves its wall
# time in microseconds in `elapsed`. A command that fails stops the script:
# its time would mean nothing.
time_once() {
  local start
  read_clock
  start=$now
  if ! "$@" >/dev/null 2>"$work/stderr"; then
    echo "bench.sh: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  read_clock
  elapsed=$((now - start))
}

# min, median and max of the numbers on standard input, one a line, each
# divided by $1 and printed with $2 decimals.
spread() {
  sort -g | awk -v scale="$1" -v places="$2" '
    { v[NR] = $1 / scale }
    END {
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.*f [%.*f..%.*f]", places, m, places, v[1], places, v[NR]
    }'
}

printf '%-34s %-26s %-26s %s\n' "A against B (wall ms, median [min..max])" "A" "B" "A/B median [min..max]"

# compare LABEL A-COMMAND... -- B-COMMAND...
compare() {
  local label=$1
  shift
  local a=() b=()
  while [[ $1 != -- ]]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local i ta tb elapsed now
  for ((i = 0; i < warmup; ++i)); do
    time_once "${a[@]}"
    time_once "${b[@]}"
  done
  : >"$work/a" >"$work/b" >"$work/ratio"
  for ((i = 0; i < runs; ++i)); do
    time_once "${a[@]}"
    ta=$elapsed
    time_once "${b[@]}"
    tb=$elapsed
    echo "$ta" >>"$work/a"
    echo "$tb" >>"$work/b"
    awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.6f\n", a / (b > 0 ? b : 1) }' >>"$work/ratio"
  done
  printf '%-34s %-26s %-26s %s\n' "$label" "$(spread 1000 1 <"$work/a")" "$(spread 1000 1 <"$work/b")" \
    "$(spread 1 2 <"$work/ratio")"
}

# --- The long format's reading at scale -----------------------------------------
# A study of N subjects x 20 stimuli in the long format (scripts/long_study.c,
# as concatenated response-time logs: 9 columns, 190 rows a subject), the
# whole batch analysis of it (reading, computing, the report written) against
# kit_floor_csv, a program that only cuts the same file into cells; then the
# peak resident memory of the batch of the largest study (/usr/bin/time -v).
# LONG_SIZES="100000 1000000" (the default) sets N; LONG_RUNS (default 3)
# the pairs of each, for a study of 1,000,000 subjects is a file of 9.8 GB
# and a batch of half a minute. The files are written under $work.
floor_csv=$build/toolkit/kit_floor_csv
if [[ ! -x $floor_csv ]]; then
  echo "bench.sh: $floor_csv is missing: build the kit with the benchmarks (KIT_BUILD_BENCHMARKS=ON) into $build" >&2
  exit 2
fi
cc -O2 -o "$work/long_study" scripts/long_study.c -lm
long_sizes=(${LONG_SIZES:-100000 1000000})
for subjects in "${long_sizes[@]}"; do
  study=$work/long_$subjects.csv
  "$work/long_study" "$subjects" 20 >"$study"
  cat "$study" >/dev/null  # into the page cache, for both programs alike
  runs=${LONG_RUNS:-3} compare "long format ${subjects}x20 vs splitter" \
    "$orvik" --batch "$study" "$work/long.report" -- "$floor_csv" "$study"
  if [[ $subjects == "${long_sizes[-1]}" ]]; then
    if [[ -x /usr/bin/time ]]; then
      /usr/bin/time -v -o "$work/long.time" "$orvik" --batch "$study" "$work/long.report" 2>/dev/null
      peak=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/long.time")
      printf '%-34s %s MB (%s KiB)\n' "peak memory, batch ${subjects}x20" "$((peak / 1024))" "$peak"
    else
      echo "peak memory: /usr/bin/time is missing (Debian package time)"
    fi
  fi
  rm -f "$study" "$work/long.report"
done
echo "(long format: ${LONG_RUNS:-3} pairs each after $warmup unmeasured)"
