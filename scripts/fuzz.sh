#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, ASan, UBSan) into build-fuzz/ and
# runs one of them for the given time:
#   bash scripts/fuzz.sh fuzz_analysis 60
#   bash scripts/fuzz.sh fuzz_response_merge 1800
#   bash scripts/fuzz.sh --list            # the targets, one a line
# The seeds in fuzz/corpus/TARGET are read, never written; the inputs the
# fuzzer adds gather in build-fuzz/corpus/TARGET and are reused by the next
# run. A finding stops the run with exit status 1 and leaves its input in
# build-fuzz/findings/TARGET/; put it into fuzz/corpus/TARGET once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! [[ ($# -eq 2 && $2 =~ ^[0-9]+$) || ($# -eq 1 && $1 == --list) ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS, or scripts/fuzz.sh --list for the targets" >&2
  exit 2
fi

# The newest clang++ on the PATH that has libFuzzer (clang++-N before a plain
# clang++, the highest N first).
fuzzing_clang() {
  local cxx
  for cxx in $(compgen -c | grep -xE 'clang\+\+(-[0-9]+)?' | sort -u | sort -t- -k2,2nr); do
    if [[ -f $("$cxx" -print-file-name="libclang_rt.fuzzer-$(uname -m).a") ]]; then
      echo "$cxx"
      return
    fi
  done
  echo "scripts/fuzz.sh: no clang++ with libFuzzer on the PATH (Debian: clang and libclang-rt-dev)" >&2
  return 1
}

bash scripts/setup.sh fuzz >&2  # standard output is the list
cxx=$(fuzzing_clang)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIT_BUILD_FUZZERS=ON -DKIT_BUILD_GUI=OFF -DKIT_BUILD_BENCHMARKS=OFF -DBUILD_TESTING=OFF >/dev/null
# The targets, as the build declares them (fuzz/CMakeLists.txt).
targets=build-fuzz/fuzz/targets.txt
if [[ $1 == --list ]]; then
  cat "$targets"
  exit 0
fi
target=$1
seconds=$2
if ! grep -qxF -- "$target" "$targets"; then
  echo "no fuzz target $target (targets: $(tr '\n' ' ' <"$targets"))" >&2
  exit 2
fi
cmake --build build-fuzz --target "$target"

mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="build-fuzz/findings/$target/")
if [[ -f fuzz/$target.dict ]]; then options+=(-dict="fuzz/$target.dict"); fi
"build-fuzz/fuzz/$target" "${options[@]}" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
