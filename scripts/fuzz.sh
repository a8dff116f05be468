#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, ASan, UBSan) into build-fuzz/ and
# runs one of them for the given time:
#   bash scripts/fuzz.sh fuzz_analysis 60
#   bash scripts/fuzz.sh fuzz_response_merge 1800
# The seeds in fuzz/corpus/TARGET are read, never written; the inputs the
# fuzzer adds gather in build-fuzz/corpus/TARGET and are reused by the next
# run. A finding stops the run with exit status 1 and leaves its input in
# build-fuzz/findings/TARGET/; put it into fuzz/corpus/TARGET once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $# -ne 2 || ! $2 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS   (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
target=$1
seconds=$2
if [[ ! -d fuzz/corpus/$target ]]; then
  echo "no fuzz target $target (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi

bash scripts/setup.sh fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIT_BUILD_FUZZERS=ON -DKIT_BUILD_GUI=OFF -DKIT_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz --target "$target"

mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="build-fuzz/findings/$target/")
if [[ -f fuzz/$target.dict ]]; then options+=(-dict="fuzz/$target.dict"); fi
"build-fuzz/fuzz/$target" "${options[@]}" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
