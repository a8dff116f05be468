# Sourced by the tests that run the real programs. A test script defines its
# scenarios as functions named scenario_WORDS, a `setup` that takes the
# script's own arguments, and ends with
#   run_scenario TITLE "$@"
# Run as `SCRIPT SCENARIO ARGUMENTS...`, it makes a fresh scratch folder
# ($work, removed on exit), calls setup with ARGUMENTS, runs the one scenario
# and closes with its count. Run with nothing or --list, it lists the
# scenarios in the order of the script, one a line: the build registers a
# test for each.
#
# In a scenario, `check NAME EXPECTED ACTUAL` counts and shows a difference
# readably, and `skip NAME REASON` notes a case this machine cannot run.
failures=0
passes=0
skips=0

check() {  # name, expected, actual
  if [[ "$2" == "$3" ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

# The program under test and the analysis test data of the source tree, for
# the scripts that run orvik: sets orvik, source_dir, golden and data.
use_orvik() {  # orvik program, source folder
  orvik=$(realpath "$1")
  source_dir=$2
  golden=$source_dir/analysis/tests/golden
  data=$source_dir/analysis/tests/data
}

skip() {  # name, reason
  skips=$((skips + 1))
  printf 'SKIP %s: %s\n' "$1" "$2"
}

# Prints the closing count ("TITLE: P passed, F failed[, S skipped]") and
# exits: non-zero on a failure, and also when no check ran, so that a
# scenario whose cases all fell through cannot pass; 77 (skipped) when no
# check ran because every case was skipped.
finish() {  # title
  local skipped=
  ((skips)) && skipped=", $skips skipped"
  if ((passes + failures == 0)); then
    if ((skips)); then
      echo "$1: no check ran, $skips skipped"
      exit 77
    fi
    echo "$1: FAIL no check ran"
    exit 1
  fi
  echo "$1: $passes passed, $failures failed$skipped"
  ((failures == 0))
  exit
}

# The script's scenarios, in the order they are defined.
list_scenarios() {
  local name
  shopt -s extdebug  # declare -F then gives each function's line
  for name in $(compgen -A function scenario_); do
    declare -F "$name"
  done | sort -k 2,2n | sed 's/^scenario_\([^ ]*\) .*/\1/'
  shopt -u extdebug
}

run_scenario() {  # title, then the script's arguments: [--list | SCENARIO ARGUMENTS...]
  local title=$1
  shift
  if (($# == 0)) || [[ $1 == --list ]]; then
    list_scenarios
    exit 0
  fi
  local scenario=$1
  shift
  # Only functions named as scenarios run, never a helper such as `check`.
  if ! declare -F "scenario_$scenario" >/dev/null; then
    echo "$title: there is no scenario '$scenario'; the scenarios are:" >&2
    list_scenarios | sed 's/^/  /' >&2
    exit 2
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  setup "$@"
  "scenario_$scenario"
  finish "$title, $scenario"
}
