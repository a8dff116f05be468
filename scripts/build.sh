#!/usr/bin/env bash
# Configures and builds everything into build/. KIT_WARNINGS_AS_ERRORS=ON in
# the environment makes any compiler warning fail the build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKIT_WARNINGS_AS_ERRORS="${KIT_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build
