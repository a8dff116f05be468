#!/usr/bin/env bash
# Configures and builds the programs alone, optimised, into build-release/:
# no tests, benchmarks or fuzz targets. The build log goes to
# build-release/build.log; the terminal gets one progress line, and the end
# of the log if the build fails.
#   bash scripts/build-release.sh               # everything installed: programs, manual pages
#   bash scripts/build-release.sh orvik wendro  # only these targets
# KIT_WARNINGS_AS_ERRORS=ON in the environment makes any warning fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-release
mkdir -p "$build"
log=$build/build.log
: >"$log"

fail() {  # what failed
  echo "$1; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

# -O2, the level the tests are run at, rather than Release's -O3.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DBUILD_TESTING=OFF -DKIT_BUILD_BENCHMARKS=OFF -DKIT_BUILD_FUZZERS=OFF \
  -DKIT_WARNINGS_AS_ERRORS="${KIT_WARNINGS_AS_ERRORS:-OFF}" >>"$log" 2>&1 || fail "configuring $build failed"

targets=()
for target in "$@"; do targets+=(--target "$target"); done

# Ninja prints "[done/total] what" per step; only the count is shown, on one
# line that rewrites itself in a terminal, and as a line per tenth elsewhere.
# The build's status goes through a file, not the pipeline's: under set -e
# and pipefail a failing build would otherwise end the script here, before
# `fail` shows the log.
start=$SECONDS
shown=-1
status_file=$(mktemp)
trap 'rm -f "$status_file"' EXIT
{
  status=0
  NINJA_STATUS="[%f/%t] " cmake --build "$build" "${targets[@]}" 2>&1 || status=$?
  echo "$status" >"$status_file"
} | while IFS= read -r line; do
  printf '%s\n' "$line" >>"$log"
  if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
    done_steps=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    if [[ -t 1 ]]; then
      printf '\rbuilding the programs in %s/ ... %d/%d' "$build" "$done_steps" "$total"
    elif ((done_steps * 10 / total != shown)); then
      shown=$((done_steps * 10 / total))
      printf 'building the programs in %s/ ... %d/%d\n' "$build" "$done_steps" "$total"
    fi
  fi
done
if [[ -t 1 ]]; then printf '\n'; fi
[[ $(cat "$status_file") == 0 ]] || fail "building in $build failed"
elapsed=$((SECONDS - start))
printf 'built in %d min %02d s (%s)\n' $((elapsed / 60)) $((elapsed % 60)) "$log"
