#!/usr/bin/env bash
# Configures and builds everything into build/, and says how long that took
# and how large build/ is. In the environment,
# KIT_WARNINGS_AS_ERRORS=ON makes any compiler warning fail the build, and
# KIT_SHOW_FEATURE_SUMMARY=1 prints what was found and what is built.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIT_WARNINGS_AS_ERRORS="${KIT_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
if [[ -n ${KIT_SHOW_FEATURE_SUMMARY:-} ]]; then cat build/feature-summary.txt; fi
start=$SECONDS
cmake --build build
elapsed=$((SECONDS - start))
printf 'built build/ in %d min %02d s; it holds %s\n' $((elapsed / 60)) $((elapsed % 60)) "$(du -sh build | cut -f1)"
