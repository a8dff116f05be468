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

# The generator (scripts/long_study.c): each subject has preferences of its
# own around a common order, judges the pairs in a shuffled order, each shown
# either way round.
cc -O2 -o "$work/generate" scripts/long_study.c -lm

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
