# Sourced by the tests that run the real programs: a scratch folder ($work,
# removed on exit), `check NAME EXPECTED ACTUAL`, which counts and shows a
# difference readably, and `finish TITLE`, which prints the closing count
# ("TITLE: P passed, F failed") and exits non-zero on a failure.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # name, expected, actual
  if [[ "$2" == "$3" ]]; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: %q\n  actual:   %q\n' "$1" "$2" "$3"
  fi
}

finish() {  # title, then any extra words for the closing line
  local title=$1
  shift
  echo "$title: $passes passed, $failures failed${*:+, $*}"
  [[ $failures -eq 0 ]]
  exit
}
