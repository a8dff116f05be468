#!/usr/bin/env bash
# The long format at scale: generates a study of N subjects x n stimuli as
# concatenated response-time logs (one header per subject, one row per
# judgement), then times `orvik --batch` with the scores CSV on it, and, where
# R and its `ca` package are installed, R reading the same table, building the
# doubled dominance matrix and running ca() on it, its coordinates written as
# CSV. Prints the file's size, each program's wall time and peak resident
# memory (/usr/bin/time -v), and the first eigenvalues of both. Only prints
# figures: no limit, no pass or fail.
#
#   bash scripts/bench_long.sh [BUILD_DIR] [N ...]   # default: build, 1000 100000
#   STIMULI=12 KEEP=1 bash scripts/bench_long.sh     # n (default 20); keep the files
#
# The study is written under ${TMPDIR:-/tmp} and removed afterwards unless KEEP is set.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000 100000)
stimuli=${STIMULI:-20}
orvik=$build/bin/orvik
if [[ ! -x $orvik ]]; then
  echo "bench_long.sh: $orvik is missing: build the kit into $build first" >&2
  exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "bench_long.sh: /usr/bin/time is missing (Debian package time)" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bench_long.XXXXXX")
[[ -n ${KEEP:-} ]] || trap 'rm -rf "$work"' EXIT

# The generator: each subject has preferences of its own around a common
# order, judges the pairs in a shuffled order, each shown either way round.
cat >"$work/generate.c" <<'C'
#include <stdio.h>
#include <stdlib.h>
#include <math.h>

static unsigned long long state = 88172645463325252ULL;
static unsigned long long next(void) {
  state ^= state << 13; state ^= state >> 7; state ^= state << 17;
  return state;
}
static double uniform(void) { return (next() >> 11) * (1.0 / 9007199254740992.0); }

int main(int argc, char** argv) {
  const long subjects = atol(argv[1]);
  const int n = atoi(argv[2]);
  static char buffer[1 << 20];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  int pairs[190][2], p = 0;
  for (int i = 1; i < n; ++i)
    for (int j = i + 1; j <= n; ++j) { pairs[p][0] = i; pairs[p][1] = j; ++p; }
  double taste[20];
  for (long s = 1; s <= subjects; ++s) {
    printf("subject,trial,left,right,left_label,right_label,choice,rt_ms,seed\n");
    const double lean = uniform() - 0.5;  /* a second dimension: some like the middle */
    for (int i = 0; i < n; ++i)
      taste[i] = (n - i) * 0.3 + lean * 4.0 * fabs(i - n / 2.0) / n + (uniform() - 0.5) * 2.0;
    for (int k = p - 1; k > 0; --k) {
      int m = (int)(next() % (unsigned long long)(k + 1));
      int a = pairs[k][0], b = pairs[k][1];
      pairs[k][0] = pairs[m][0]; pairs[k][1] = pairs[m][1]; pairs[m][0] = a; pairs[m][1] = b;
    }
    for (int k = 0; k < p; ++k) {
      int left = pairs[k][0], right = pairs[k][1];
      if (next() & 1) { int t = left; left = right; right = t; }
      const double edge = taste[left - 1] - taste[right - 1] + (uniform() - 0.5);
      const unsigned rt = 400 + (unsigned)(next() % 2000000);
      printf("S%06ld,%d,%d,%d,item%02d,item%02d,%s,%u.%03u,%ld\n", s, k + 1, left, right, left, right,
             edge >= 0 ? "left" : "right", rt / 1000, rt % 1000, s);
    }
  }
  return 0;
}
C
cc -O2 -o "$work/generate" "$work/generate.c" -lm

cat >"$work/ca.R" <<'R'
suppressMessages(library(ca))
args <- commandArgs(trailingOnly = TRUE)
d <- read.csv(args[1], colClasses = "character")
d <- d[d$subject != "subject", ]              # the logs' repeated headers
left <- d$choice == "left"
winner <- ifelse(left, d$left_label, d$right_label)
loser <- ifelse(left, d$right_label, d$left_label)
subject <- factor(d$subject, levels = unique(d$subject))
stimuli <- unique(as.vector(rbind(d$left_label, d$right_label)))
wins <- unclass(table(subject, factor(winner, levels = stimuli)))
losses <- unclass(table(subject, factor(loser, levels = stimuli)))
doubled <- cbind(wins, losses)
colnames(doubled) <- c(paste0(stimuli, "+"), paste0(stimuli, "-"))
result <- ca(doubled, nd = length(stimuli) - 1)
write.csv(result$rowcoord, args[2])
write.csv(result$colcoord, args[3])
# The dual scaling's own eigenvalues, as a check of orvik's: E'E / (N n (n-1)^2).
E <- wins - losses
n <- length(stimuli)
eta2 <- eigen(crossprod(E) / (nrow(E) * n * (n - 1)^2), symmetric = TRUE, only.values = TRUE)$values
cat("R eigenvalues of E'E/(N n (n-1)^2):", format(head(eta2, 3), digits = 17), "\n")
cat("R ca() of the doubled matrix, principal inertias:", format(head(result$sv^2, 3), digits = 9), "\n")
R

# "wall seconds, peak MB" of a command, from /usr/bin/time -v.
measure() {
  local log=$work/time.log
  if ! /usr/bin/time -v "$@" >"$work/out" 2>"$log"; then
    echo "failed: $*" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  # m:ss.cc or h:mm:ss
  seconds=$(awk -v t="$wall" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; printf "%.2f", s }')
  megabytes=$(awk -v k="$rss" 'BEGIN { printf "%.0f", k / 1024 }')
}

have_r=0
if command -v Rscript >/dev/null && Rscript -e 'suppressMessages(library(ca))' >/dev/null 2>&1; then have_r=1; fi

for subjects in "${sizes[@]}"; do
  csv=$work/study_$subjects.csv
  "$work/generate" "$subjects" "$stimuli" >"$csv"
  rows=$(( subjects * stimuli * (stimuli - 1) / 2 ))
  size=$(du -m "$csv" | cut -f1)
  echo "N = $subjects subjects x $stimuli stimuli: $rows judgements, $size MB of CSV ($csv)"
  cat "$csv" >/dev/null  # into the page cache, for both programs alike

  measure "$orvik" --batch "$csv" "$work/report.txt" --scores-csv "$work/scores.csv"
  echo "  orvik --batch --scores-csv: $seconds s, peak $megabytes MB; report $(du -m "$work/report.txt" | cut -f1) MB"
  eigen=$(awk -F, '$1 == "solution" && $2 <= 3 {printf "%s ", $4}' "$work/scores.csv")
  echo "  orvik eigenvalues: $eigen"

  if ((have_r)); then
    measure Rscript "$work/ca.R" "$csv" "$work/r_rows.csv" "$work/r_columns.csv"
    echo "  R read.csv + ca(): $seconds s, peak $megabytes MB"
    sed 's/^/  /' "$work/out"
  else
    echo "  R with ca: not installed (Rscript -e 'library(ca)' fails); no comparison"
  fi
  [[ -n ${KEEP:-} ]] || rm -f "$csv" "$work/report.txt" "$work/scores.csv" "$work"/r_*.csv
done
