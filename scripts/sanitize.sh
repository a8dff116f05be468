#!/usr/bin/env bash
# Builds the libraries, the command-line program and every test that needs no
# display with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/, and runs those tests. Any report fails its test.
# KIT_WARNINGS_AS_ERRORS and KIT_SHOW_FEATURE_SUMMARY as for scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# -O1 with line tables only: the instrumented tests compile in less than half
# the time of -O2 -g, and every report still names its source lines.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DKIT_SANITIZE=ON -DKIT_BUILD_GUI=OFF -DKIT_BUILD_BENCHMARKS=OFF \
  -DKIT_WARNINGS_AS_ERRORS="${KIT_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
if [[ -n ${KIT_SHOW_FEATURE_SUMMARY:-} ]]; then cat build-sanitize/feature-summary.txt; fi
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
