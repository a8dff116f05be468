#!/usr/bin/env bash
# scripts/build-release.sh on a tiny project of its own in a scratch folder
# (the script builds the project of the folder above its own): what a failed
# configure or build prints, its exit status, and a good build's last line.
#
# build_release_test.sh SCENARIO BUILD_RELEASE_SCRIPT
# build_release_test.sh [--list]
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # scripts/build-release.sh
  mkdir -p "$work/project/scripts"
  cp "$1" "$work/project/scripts/build-release.sh"
  cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(scratch LANGUAGES CXX)
add_executable(scratch main.cpp)
CMAKE
  printf 'int main() { return 0; }\n' >"$work/project/main.cpp"
}

# Runs the copy of the script: sets status, out and err.
build_release() {
  # A warning as error would come from the caller's environment, not the project.
  env -u KIT_WARNINGS_AS_ERRORS bash "$work/project/scripts/build-release.sh" \
    >"$work/out" 2>"$work/err"
  status=$?
  out=$(<"$work/out")
  err=$(<"$work/err")
}

contains() {  # text, part
  [[ $1 == *"$2"* ]] && echo yes || echo no
}

scenario_a_build_that_fails_to_compile_shows_the_end_of_its_log_and_exits_1() {
  printf 'int main() { return not_declared_anywhere; }\n' >"$work/project/main.cpp"
  build_release
  check "exit status" 1 "$status"
  check "first line of the error output" "building in build-release failed; the end of build-release/build.log:" \
    "$(head -n 1 <<<"$err")"
  check "the compiler's message is shown" yes "$(contains "$err" "not_declared_anywhere")"
  check "no 'built in' line" no "$(contains "$out" "built in")"
  check "the log holds the compiler's message" yes \
    "$(contains "$(<"$work/project/build-release/build.log")" "not_declared_anywhere")"
}

scenario_a_configure_that_fails_shows_the_end_of_its_log_and_exits_1() {
  printf 'message(FATAL_ERROR "the scratch project refuses to configure")\n' >>"$work/project/CMakeLists.txt"
  build_release
  check "exit status" 1 "$status"
  check "first line of the error output" "configuring build-release failed; the end of build-release/build.log:" \
    "$(head -n 1 <<<"$err")"
  check "cmake's message is shown" yes "$(contains "$err" "the scratch project refuses to configure")"
  check "nothing on the standard output" "" "$out"
}

scenario_a_good_build_shows_its_progress_and_how_long_it_took() {
  build_release
  check "exit status" 0 "$status"
  check "nothing on the error output" "" "$err"
  check "progress lines, one per tenth, outside a terminal" yes \
    "$(grep -qE '^building the programs in build-release/ \.\.\. [0-9]+/[0-9]+$' <<<"$out" && echo yes || echo no)"
  check "the last line" yes \
    "$(tail -n 1 <<<"$out" | grep -qE '^built in [0-9]+ min [0-9]{2} s \(build-release/build\.log\)$' && echo yes || echo no)"
  check "the program was built" yes "$([[ -x $work/project/build-release/scratch ]] && echo yes || echo no)"
}

run_scenario "build-release.sh" "$@"
