#!/usr/bin/env bash
# The command line as a user runs it: exit status, messages on standard error,
# standard streams, and a run where no display exists.
set -u
orvik=$(realpath "$1")
source_dir=$2
golden=$source_dir/analysis/tests/golden
data=$source_dir/analysis/tests/data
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

run() {  # runs orvik with the given arguments; sets status, out, err
  "$orvik" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

run --help
check "help exits 0" 0 "$status"
check "help shows the usage" "Usage: orvik [DATAFILE [REPORTFILE]]" "$(head -n 1 <<<"$out")"

run --version
check "version" "0 orvik" "$status ${out% *}"

for args in "--batch" "--batch only-one" "--batch a b c" "--bogus" "data.txt --bogus" "--help extra" "--batch a b --version"; do
  # shellcheck disable=SC2086
  run $args
  check "usage error: $args" 2 "$status"
  check "usage error prints the usage: $args" 1 "$(grep -c '^Usage: orvik' "$work/err")"
done

# The sample study, with no display of any kind.
(cd "$source_dir/samples" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
  "$orvik" --batch fruits.txt "$work/fruits.report" 2>"$work/err")
check "batch run exits 0 without a display" "0 " "$? $(cat "$work/err")"
cmp -s "$golden/fruits.report" "$work/fruits.report"
check "batch report equals the window's run" 0 $?

# Standard input to standard output; the input line then names "-".
"$orvik" --batch - - <"$data/example_3x2.txt" >"$work/stdout.report"
check "stdin to stdout exits 0" 0 $?
expected=$(tail -c +$(($(head -n 1 "$golden/example_3x2.report" | wc -c) + 1)) "$golden/example_3x2.report" | od -c)
actual=$(tail -c +$(($(head -n 1 "$work/stdout.report" | wc -c) + 1)) "$work/stdout.report" | od -c)
check "stdin report body" "$expected" "$actual"
check "stdin report input line" "入力データファイル ==> -" "$(head -n 1 "$work/stdout.report" | iconv -f CP932 -t UTF-8 | tr -d '\r')"

# Failures: exit 1 and the error box's text, with the place in the data file.
printf '/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n' >"$work/letter.txt"
cp "$data/example_3x2.txt" "$work/same.txt"
run --batch "$work/missing.txt" "$work/r1.txt"
check "missing input" "1 orvik: ファイルが見つかりません." "$status $err"
run --batch "$work/letter.txt" "$work/r2.txt"
check "letter in the data" '1 orvik: 入力値が数値ではありません. (line 6, token "x")' "$status $err"
run --batch "$work/same.txt" "$work/same.txt"
check "same file twice" "1 orvik: I/O エラー (32)" "$status $err"
cmp -s "$data/example_3x2.txt" "$work/same.txt"
check "same file twice leaves the input intact" 0 $?
run --batch "$data/example_3x2.txt" "$work/no/folder/r.txt"
check "missing output folder" "1 orvik: 不正なファイル名です." "$status $err"
run --batch "" "$work/r3.txt"
check "empty input name" "1 orvik: I/O エラー (6)" "$status $err"
run --batch "$data/example_3x2.txt" ""
check "empty output name" "1 orvik: I/O エラー (105)" "$status $err"
run --batch "$data/max_20x50.txt" /dev/full
check "disk full" "1 orvik: ディスクがいっぱいです." "$status $err"

# A comma-decimal locale changes the eigenvalues' separator and nothing else.
for loc in de_DE.UTF-8 de_DE.utf8; do
  if LC_ALL=$loc locale -k decimal_point 2>/dev/null | grep -q '","'; then
    LC_ALL=$loc "$orvik" --batch "$data/example_3x2.txt" "$work/comma.report"
    check "comma locale eigenvalue" 1 "$(grep -c $'^ 1   0,333333333\r$' "$work/comma.report")"
    check "comma locale changes only that separator" "1 same" \
      "$(tr -cd , <"$work/comma.report" | wc -c) $(cmp -s <(tail -n +2 "$work/comma.report" | tr , .) \
        <(tail -n +2 "$golden/example_3x2.report") && echo same)"
    break
  fi
done

echo "batch command line: $passes passed, $failures failed"
[[ $failures -eq 0 ]]
