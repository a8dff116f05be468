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

for program in "$orvik" "$floor"; do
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

batch=("$orvik" --batch "$data" "$work/report.txt")
largest=analysis/tests/data/max_20x50.txt
batch_largest=("$orvik" --batch "$largest" "$work/largest.txt")

compare "batch analysis vs empty process" "${batch[@]}" -- /bin/true
# The bootstrap's goal: B = 1000 on 20 stimuli x 50 subjects within a second
# of wall time on two cores, the whole process.
compare "--bootstrap 1000, 20x50 vs batch" "${batch_largest[@]}" --bootstrap 1000 --bootstrap-csv "$work/boot.csv" -- \
  "${batch_largest[@]}"
for format in png svg pdf; do
  compare "--plot .$format vs Qt floor .$format" "${batch[@]}" --plot "$work/plot.$format" -- \
    "$floor" "$work/floor.$format"
done
compare "--plot .pdf vs --plot .png" "${batch[@]}" --plot "$work/plot.pdf" -- \
  "${batch[@]}" --plot "$work/plot.png"

# The figure for a paper of the largest study (20 stimuli, 50 subjects),
# whole process, against the Qt floor and against R drawing the same points
# with their labels from the scores CSV, as a base-graphics scatter plot of
# the same size and format (R's own start-up and its CSV reading included,
# as the figure's include the analysis).
big=analysis/tests/data/max_20x50.txt
figure=("$orvik" --batch "$big" "$work/big.txt")
"${figure[@]}" --scores-csv "$work/big.csv"
for format in pdf png; do
  compare "--figure .$format 20x50 vs Qt floor" "${figure[@]}" --figure "$work/figure.$format" -- \
    "$floor" "$work/floor.$format"
done

if command -v Rscript >/dev/null; then
  compare "--plot .pdf vs R plot .pdf" "${batch[@]}" --plot "$work/plot.pdf" -- \
    Rscript -e "pdf('$work/r.pdf', paper = 'a4'); plot(1:8, main = 'fruits'); invisible(dev.off())"
  r_figure() {  # format, device call
    echo "s <- read.csv('$work/big.csv'); $2; plot(s\$dim1, s\$dim2, asp = 1,
      pch = ifelse(s\$kind == 'stimulus', 1, 15), xlab = 'Dimension I', ylab = 'Dimension II');
      abline(h = 0, v = 0, lty = 2); text(s\$dim1, s\$dim2, s\$label, pos = 4, cex = 0.7);
      legend('topright', c('Stimuli', 'Subjects'), pch = c(1, 15)); invisible(dev.off())"
  }
  compare "--figure .pdf 20x50 vs R .pdf" "${figure[@]}" --figure "$work/figure.pdf" -- \
    Rscript -e "$(r_figure pdf "pdf('$work/r-figure.pdf', width = 160 / 25.4, height = 120 / 25.4)")"
  compare "--figure .png 20x50 vs R .png" "${figure[@]}" --figure "$work/figure.png" -- \
    Rscript -e "$(r_figure png "png('$work/r-figure.png', width = 160, height = 120, units = 'mm', res = 300)")"
else
  echo "R: Rscript is not installed; its comparisons are left out"
fi
# The browser session: the export of a study of 20 pictures (each decoded
# whole by the check, then copied) against an empty process; and how soon the
# exported page shows its first pair, opened from file:// in a headless
# Chromium already running (the goals: both within a second).
wendro=$build/bin/wendro
if [[ -x $wendro && -f $build/share/paired-comparison-kit/web/files.txt ]]; then
  mkdir -p "$work/pictures"
  # A photograph's size: 1024 x 768, noise that does not compress (2.3 MB).
  node -e '
    const zlib = require("zlib"), fs = require("fs");
    const table = Array.from({ length: 256 }, (_, n) => { for (let k = 0; k < 8; ++k) n = n & 1 ? 0xedb88320 ^ (n >>> 1) : n >>> 1; return n >>> 0; });
    const crc32 = (b) => { let c = 0xffffffff; for (const v of b) c = table[(c ^ v) & 255] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
    const w = 1024, h = 768, raw = Buffer.alloc((w * 3 + 1) * h);
    let x = 12345;
    for (let i = 0; i < raw.length; ++i) raw[i] = i % (w * 3 + 1) === 0 ? 0 : (x = (x * 1103515245 + 12345) >>> 0) >>> 24;
    const chunk = (type, data) => {
      const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4);
      const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), data])));
      return Buffer.concat([head, data, crc]);
    };
    const ihdr = Buffer.alloc(13); ihdr.writeUInt32BE(w); ihdr.writeUInt32BE(h, 4); ihdr.set([8, 2, 0, 0, 0], 8);
    fs.writeFileSync(process.argv[1], Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
      chunk("IHDR", ihdr), chunk("IDAT", zlib.deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]));
  ' "$work/photo.png"
  for ((s = 1; s <= 20; ++s)); do
    cp "$work/photo.png" "$work/pictures/picture$s.png"
    printf 'stimulus %d\tpictures/picture%d.png\n' "$s" "$s" >>"$work/stimuli20.txt"
  done
  printf 'stimuli = stimuli20.txt\n' >"$work/study20.txt"
  compare "wendro --web, 20 pictures vs empty" "$wendro" --study "$work/study20.txt" --web "$work/web20" -- /bin/true
  if command -v node >/dev/null && [[ -x /usr/bin/chromium ]]; then
    printf '%-34s %s\n' "page ready for the first pair (ms)" \
      "$(node web/tests/browser/page_ready.mjs "$work/web20/index.html" "$runs")"
  else
    echo "page ready: node or /usr/bin/chromium is missing; left out"
  fi
else
  echo "wendro --web: $wendro or its web files are missing; left out"
fi
echo "($runs pairs each after $warmup unmeasured; $(nproc) processors)"

# The figure at scale: the long-format study of scripts/bench_long.sh with
# 100,000 subjects x 20 stimuli (its generator, scripts/long_study.c), the
# default figure (the subjects as points) against the same batch without it;
# the difference of the medians is the figure's own time. RUNS_LARGE pairs
# (default 3), no warm-up.
cc -O2 -o "$work/long_study" scripts/long_study.c -lm
"$work/long_study" 100000 20 >"$work/long100k.csv"
long100k=("$orvik" --batch "$work/long100k.csv" "$work/long100k.txt")
runs=${RUNS_LARGE:-3} warmup=0 compare "--figure .pdf 100k subjects vs batch" "${long100k[@]}" \
  --figure "$work/long100k.pdf" -- "${long100k[@]}"
printf '%-34s %s ms\n' "  the figure alone (A - B medians)" \
  "$(paste <(spread 1000 1 <"$work/a" | cut -d' ' -f1) <(spread 1000 1 <"$work/b" | cut -d' ' -f1) |
    awk '{ printf "%.1f", $1 - $2 }')"
rm -f "$work/long100k.csv"

# The bootstrap at scale and the product matrix against its floor. The goal:
# B = 1000 on 20 stimuli x 10,000 subjects within 8x the batch of the same
# file, a long-format CSV of 1.9 million judgements made here (each subject
# leans its own way from a common order). Then the product matrix E'E of a
# study of that size, its main cost, 100 times in one thread by
# kit_floor_product (built with the benchmarks): the design's loop in 80-bit
# arithmetic and the kit's (the same bits), each against the sums of the
# integer products in 64-bit integers, converted once (the floor, whose bits
# differ).
product_floor=$build/analysis/kit_floor_product
if [[ -x $product_floor ]]; then
  long=$work/long_20x10000.csv
  awk 'BEGIN {
    srand(36); print "subject,left_label,right_label,choice"
    for (s = 1; s <= 10000; ++s) {
      lean = rand() - 0.5
      for (i = 1; i <= 20; ++i) taste[i] = (20 - i) * 0.3 + lean * 4 * (i > 10 ? i - 10 : 10 - i) / 20 + 2 * (rand() - 0.5)
      for (i = 1; i < 20; ++i)
        for (j = i + 1; j <= 20; ++j)
          printf "S%05d,item%02d,item%02d,%s\n", s, i, j, (taste[i] - taste[j] + rand() - 0.5 >= 0 ? "left" : "right")
    }
  }' >"$long"
  batch_long=("$orvik" --batch "$long" "$work/long.txt")
  compare "--bootstrap 1000, 20x10000 vs batch" "${batch_long[@]}" --bootstrap 1000 -- "${batch_long[@]}"
  compare "E'E sum: 80-bit loop vs integers" "$product_floor" extended -- "$product_floor" integer
  compare "E'E sum: kit vs integers" "$product_floor" kit -- "$product_floor" integer
else
  echo "bench.sh: $product_floor is missing: build the kit with the benchmarks; the bootstrap at scale is left out" >&2
fi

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
