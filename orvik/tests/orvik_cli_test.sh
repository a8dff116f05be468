#!/usr/bin/env bash
# The command line as a user runs it: exit status, messages on standard error,
# standard streams, reports kept after failures, --check, and runs where no
# display exists.
#
# orvik_cli_test.sh SCENARIO ORVIK SOURCE_DIR    runs one scenario
# orvik_cli_test.sh [--list]                     lists the scenarios
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # orvik, source folder
  use_orvik "$1" "$2"
  # Two small data files: one that stops at a letter where a response belongs,
  # and one with a response left over after the first subject's.
  printf '/\r\n3 2\r\nx\r\ny\r\ns\r\n1 2 x\r\n' >"$work/letter.txt"
  printf '/\r\n3 2\r\nx\r\ny\r\nS1\r\n1 2 1 2\r\nS2\r\n2 2\r\n1\r\nAA\r\nBB\r\nCC\r\n' >"$work/left.txt"
}

run() {  # runs orvik with the given arguments; sets status, out, err
  "$orvik" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

scenario_help_and_version_exit_0() {
  run --help
  check "help exits 0" 0 "$status"
  check "help shows the usage" "Usage: orvik [DATAFILE [REPORTFILE]]" "$(head -n 1 <<<"$out")"

  run --version
  check "version" "0 orvik" "$status ${out% *}"
}

# Every usage error says what was wrong with the arguments given.
scenario_usage_errors_say_what_was_wrong() {
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    run $args
    check "usage error: $args" "2 orvik: $message" "$status $(head -n 1 "$work/err")"
    check "usage error prints the synopsis: $args" 1 "$(grep -c '^Usage: orvik' "$work/err")"
    check "usage error points to --help rather than list the options: $args" \
      "Run 'orvik --help' for the options. 0" "$(tail -n 1 "$work/err") $(grep -c -e '--check  ' "$work/err")"
  done <<'TABLE'
--batch|--batch needs a data file and a report file; none given
--batch only-one|--batch needs a data file and a report file; only 'only-one' given
--batch a b c|--batch takes a data file and a report file; 3 given: 'a' 'b' 'c'
--check|--check needs one data file; none given
--check a b|--check takes one data file; 2 given: 'a' 'b'
--bogus|unknown option '--bogus'
data.txt --bogus|unknown option '--bogus'
--help extra|--help takes no other arguments; given: 'extra'
--batch a b --version|--batch and --version cannot be used together
--batch a b --bootstrap 50|--bootstrap needs a number of replicates from 100 to 100000: '50'
--batch a b --bootstrap 100 --seed x|--seed needs a whole number from 0 to 18446744073709551615: 'x'
--batch a b --bootstrap-csv b.csv|--bootstrap-csv goes with --bootstrap
--batch d.txt r.txt --skip-incomplete|--skip-incomplete is for the long format, and 'd.txt' is read as a data file (--input long reads it in the long format)
--check --input data d.csv --skip-incomplete|--skip-incomplete is for the long format, and 'd.csv' is read as a data file
TABLE
}

# The sample study, with no display of any kind.
scenario_batch_report_of_the_sample_study_without_a_display_equals_the_golden_file() {
  (cd "$source_dir/samples" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$orvik" --batch fruits.txt "$work/fruits.report" 2>"$work/err")
  check "batch run exits 0 without a display" "0 " "$? $(cat "$work/err")"
  cmp -s "$golden/fruits.report" "$work/fruits.report"
  check "batch report equals the window's run" 0 $?
}

# Standard input to standard output; the input line then names "-".
scenario_standard_input_to_standard_output_names_the_input_as_a_dash() {
  "$orvik" --batch - - <"$data/example_3x2.txt" >"$work/stdout.report"
  check "stdin to stdout exits 0" 0 $?
  expected=$(tail -c +$(($(head -n 1 "$golden/example_3x2.report" | wc -c) + 1)) "$golden/example_3x2.report" | od -c)
  actual=$(tail -c +$(($(head -n 1 "$work/stdout.report" | wc -c) + 1)) "$work/stdout.report" | od -c)
  check "stdin report body" "$expected" "$actual"
  check "stdin report input line" "入力データファイル ==> -" "$(head -n 1 "$work/stdout.report" | iconv -f CP932 -t UTF-8 | tr -d '\r')"
}

# Failures: exit 1, the error box's text, and the file, the place and the cause.
scenario_failures_exit_1_and_name_the_file_the_place_and_the_cause() {
  cp "$data/example_3x2.txt" "$work/same.txt"
  run --batch "$work/missing.txt" "$work/r1.txt"
  check "missing input" "1 orvik: ファイルが見つかりません. (data file \"$work/missing.txt\": it does not exist)" "$status $err"
  run --batch "$work/letter.txt" "$work/r2.txt"
  check "letter in the data" "1 orvik: 入力値が数値ではありません. (data file \"$work/letter.txt\", line 6, token \"x\": expected response 3 of subject 1, whose label \"s\" is on line 5)" "$status $err"
  run --batch "$work/same.txt" "$work/same.txt"
  check "same file twice" "1 orvik: I/O エラー (32) (report file \"$work/same.txt\": it is the data file)" "$status $err"
  cmp -s "$data/example_3x2.txt" "$work/same.txt"
  check "same file twice leaves the input intact" 0 $?

  run --batch "$data/example_3x2.txt" "$work/no/folder/r.txt"
  check "missing output folder" "1 orvik: 不正なファイル名です. (report file \"$work/no/folder/r.txt\": its folder does not exist)" "$status $err"
  run --batch "" "$work/r3.txt"
  check "empty input name" "1 orvik: I/O エラー (6) (data file: no file name was given)" "$status $err"
  run --batch "$data/example_3x2.txt" ""
  check "empty output name" "1 orvik: I/O エラー (105) (report file: no file name was given)" "$status $err"
  run --batch "$data/max_20x50.txt" /dev/full
  check "disk full on a device" "1 orvik: ディスクがいっぱいです. (report file \"/dev/full\": the disk is full)" "$status $err"
  check "no report of a failed run" "" "$(ls "$work" | grep -E '^r[0-9]')"
}

# The scores, plot and bootstrap files may not be the data file, the report or
# each other, by any spelling or link: refused before anything is written.
scenario_scores_plot_and_bootstrap_files_may_not_be_the_data_the_report_or_each_other() {
  cp "$data/example_3x2.txt" "$work/shared.txt"
  cp "$data/example_3x2.txt" "$work/shared.pdf"
  ln -s shared.txt "$work/shared-link.txt"
  while IFS='|' read -r case args message; do
    rm -f "$work/shared-r.txt" "$work/shared-x.pdf"
    # shellcheck disable=SC2086
    (cd "$work" && "$orvik" --batch $args >"$work/out" 2>"$work/err")
    check "$case" "1 orvik: I/O エラー (32) ($message)" "$? $(cat "$work/err")"
    check "$case: the data files are intact and nothing is written" "0 0 " \
      "$(cmp -s "$data/example_3x2.txt" "$work/shared.txt"; echo -n "$? ")$(cmp -s "$data/example_3x2.txt" "$work/shared.pdf"; echo -n "$? ")$(ls "$work" | grep -E '^shared-(r|x)')"
  done <<'TABLE'
scores file over the data file|shared.txt shared-r.txt --scores-csv shared.txt|scores file "shared.txt": it is the data file
scores file over the data file through a link|shared.txt shared-r.txt --scores-csv shared-link.txt|scores file "shared-link.txt": it is the data file
scores file over the report|shared.txt shared-r.txt --scores-csv ./shared-r.txt|scores file "./shared-r.txt": it is the report file
plot file over the data file|shared.pdf shared-r.txt --plot shared.pdf|plot file "shared.pdf": it is the data file
plot file over the scores file|shared.txt shared-r.txt --scores-csv shared-x.pdf --plot shared-x.pdf|plot file "shared-x.pdf": it is the scores file
bootstrap file over the data file|shared.txt shared-r.txt --bootstrap 100 --bootstrap-csv shared.txt|bootstrap file "shared.txt": it is the data file
bootstrap file over the scores file|shared.txt shared-r.txt --scores-csv shared-x.pdf --bootstrap 100 --bootstrap-csv ./shared-x.pdf|bootstrap file "./shared-x.pdf": it is the scores file
TABLE
}

# --bootstrap: the report and the scores file as without it; the table whole,
# the same bytes again for the same seed.
scenario_bootstrap_writes_its_table_beside_an_unchanged_report() {
  local sample=$source_dir/samples/fruits.txt
  "$orvik" --batch "$sample" "$work/plain.report" --scores-csv "$work/plain.csv"
  run --batch "$sample" "$work/boot.report" --scores-csv "$work/boot.csv" --bootstrap 200 --bootstrap-csv "$work/b1.csv"
  check "bootstrap run exits 0 and says nothing" "0 " "$status $err"
  check "the report and the scores file are as without --bootstrap" "0 0" \
    "$(cmp -s "$work/plain.report" "$work/boot.report"; echo -n "$? ")$(cmp -s "$work/plain.csv" "$work/boot.csv"; echo $?)"
  check "the header" "kind,number,label,dim,estimate,se,ci_low,ci_high" "$(head -n 1 "$work/b1.csv")"
  check "7 solutions, then 8 stimuli x 7 dimensions, LF only" "7 56 0" \
    "$(grep -c '^solution,' "$work/b1.csv") $(grep -c '^stimulus,' "$work/b1.csv") $(tr -cd '\r' <"$work/b1.csv" | wc -c)"
  check "the first stimulus row: its label in UTF-8 and the study's score" "stimulus,1,林,1,0.5869124687501893" \
    "$(grep -m 1 '^stimulus,' "$work/b1.csv" | cut -d, -f1-5)"
  check "the study's score is the scores file's" "$(grep -m 1 '^stimulus,' "$work/plain.csv" | cut -d, -f9)" \
    "$(grep -m 1 '^stimulus,' "$work/b1.csv" | cut -d, -f5)"
  "$orvik" --batch "$sample" "$work/boot.report" --bootstrap 200 --seed 1 --bootstrap-csv "$work/b2.csv"
  cmp -s "$work/b1.csv" "$work/b2.csv"
  check "the same B and seed give the same bytes" 0 $?
  "$orvik" --batch "$sample" "$work/boot.report" --bootstrap 200 --seed 2 --bootstrap-csv "$work/b3.csv"
  cmp -s "$work/b1.csv" "$work/b3.csv"
  check "another seed gives other replicates" 1 $?
  "$orvik" --batch "$sample" "$work/boot.report" --bootstrap 200 --bootstrap-csv - >"$work/b4.csv"
  cmp -s "$work/b1.csv" "$work/b4.csv"
  check "the table on standard output" 0 $?
}

# Without --bootstrap-csv the η² of each solution, with its standard error and
# interval, go to standard error.
scenario_bootstrap_without_a_table_prints_a_summary_on_standard_error() {
  run --batch "$source_dir/samples/fruits.txt" "$work/r.report" --bootstrap 100
  check "summary run exits 0" 0 "$status"
  check "summary head" "orvik: bootstrap: 100 replicates of the 12 subjects, seed 1: eta2 (standard error) [2.5% and 97.5% percentiles]" \
    "$(head -n 1 <<<"$err")"
  check "one line per solution" 7 "$(grep -c '^orvik:   solution [1-7]: 0\.[0-9]* (0\.[0-9]*) \[[0-9.e-]*, 0\.[0-9]*\]$' <<<"$err")"
  check "first solution's estimate is the report's" "orvik:   solution 1: 0.1797 " "$(sed -n 2p <<<"$err" | cut -d'(' -f1)"
}

# A bootstrap of fewer than 10 subjects is run, with a warning first.
few3="orvik: warning: bootstrap: only 3 subjects to draw from, fewer than 10: the standard errors, intervals and ellipses say little"
scenario_bootstrap_of_fewer_than_10_subjects_warns_and_of_10_does_not() {
  # The sample's first 9 and first 10 subjects: their count line, and each
  # subject's three lines.
  for subjects in 9 10; do
    LC_ALL=C awk -v n="$subjects" 'NR == 4 { sub(/ 12/, " " n) } NR > 6 && NR <= 6 + 3 * 12 && NR > 6 + 3 * n { next } { print }' \
      "$source_dir/samples/fruits.txt" >"$work/first$subjects.txt"
    run --batch "$work/first$subjects.txt" "$work/f.report" --bootstrap 100 --bootstrap-csv "$work/f.csv"
    if ((subjects == 9)); then
      check "9 subjects: exit 0 with the warning" "0 orvik: warning: bootstrap: only 9 subjects to draw from, fewer than 10: the standard errors, intervals and ellipses say little" "$status $err"
    else
      check "10 subjects: exit 0 quietly" "0 " "$status $err"
    fi
  done
}

# Replicates that draw only circular subjects fail: named in one warning,
# left out; the same numbers on every build.
scenario_bootstrap_names_its_failed_replicates_in_one_warning() {
  printf '/\r\n3 3\r\nx\r\ny\r\nS1\r\n1 1 1\r\nS2\r\n1 2 1\r\nS3\r\n2 1 2\r\nAA\r\nBB\r\nCC\r\n' >"$work/circular.txt"
  run --batch "$work/circular.txt" "$work/c.report" --bootstrap 100 --bootstrap-csv "$work/c.csv"
  check "some replicates failed: exit 0 with the warning" "0 $few3
orvik: warning: bootstrap: 32 of 100 replicates failed and are left out: 4, 5, 7, 10, 14, 15, 20, 22, 23, 26, ... (replicate 4: keeps no solution)" "$status $err"
  check "the table is written" 5 "$(wc -l <"$work/c.csv")"
}

# More than half the replicates failed: exit 1, the report as the batch wrote
# it, no table (an old one stays as it was).
scenario_bootstrap_with_most_replicates_failed_exits_1_and_writes_no_table() {
  echo "old table" >"$work/old.csv"
  run --batch "$data/no_solution_3x3.txt" "$work/n.report" --bootstrap 100 --bootstrap-csv "$work/old.csv"
  check "every replicate failed" "1 $few3
orvik: bootstrap: 100 of 100 replicates failed, more than half, so there are no bootstrap results: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ... (replicate 1: keeps no solution)" "$status $err"
  check "the report is complete" "$(tail -n +2 "$golden/no_solution_3x3.report" | od -c)" "$(tail -n +2 "$work/n.report" | od -c)"
  check "the old table stays" "old table" "$(cat "$work/old.csv")"
}

# A failed run over an existing report leaves it byte for byte, and nothing beside it.
scenario_a_failed_run_leaves_an_existing_report_byte_for_byte() {
  mkdir "$work/keep"
  "$orvik" --batch "$data/example_3x2.txt" "$work/keep/good.txt"
  cp "$work/keep/good.txt" "$work/keep/keep.txt"
  run --batch "$work/letter.txt" "$work/keep/keep.txt"
  check "failed run over a report exits 1" 1 "$status"
  cmp -s "$work/keep/good.txt" "$work/keep/keep.txt"
  check "failed run leaves the old report" 0 $?
  # A write that fails part way: a file-size limit fails the write as a full disk does.
  (ulimit -S -f 8 && "$orvik" --batch "$data/max_20x50.txt" "$work/keep/keep.txt" 2>"$work/err")
  check "write failure exits 1" "1 orvik: I/O エラー (27) (report file \"$work/keep/keep.txt\": File too large)" "$? $(cat "$work/err")"
  cmp -s "$work/keep/good.txt" "$work/keep/keep.txt"
  check "write failure leaves the old report" 0 $?
  check "nothing left beside the report" "good.txt keep.txt" "$(cd "$work/keep" && echo $(ls -A))"
}

# Warnings go to standard error; the report and the exit status stay as they were.
scenario_warnings_go_to_standard_error_and_leave_the_report_and_the_exit_status() {
  run --batch "$work/left.txt" "$work/left.report"
  check "a warning leaves the exit status" "0 orvik: warning: data file \"$work/left.txt\", line 6: responses left over after the 3 responses of subject 1: \"2\" (3 stimuli make 3 pairs)" "$status $err"
  check "a warning leaves the report" \
    "$(tail -n +2 "$golden/example_3x2.report" | od -c)" "$(tail -n +2 "$work/left.report" | od -c)"
}

# --check: how the file was read, on standard output, and its warnings.
scenario_check_shows_how_the_file_was_read_and_its_warnings() {
  run --check "$source_dir/samples/fruits.txt"
  check "check of the sample exits 0" 0 "$status"
  check "check of the sample reads cleanly" "reads cleanly: no warnings" "$(tail -n 1 <<<"$out")"
  check "check names subject 12 and its lines" '  subject 12 "12": label on line 40, responses on lines 41-42' "$(grep 'subject 12' <<<"$out")"
  check "check shows the stimulus labels in UTF-8" '  stimulus 1 "林": line 43' "$(grep 'stimulus 1 ' <<<"$out")"
  run --check "$work/left.txt"
  check "check with a warning exits 1" "1" "$status"
  check "check lists the warning" 'warning: line 6: responses left over after the 3 responses of subject 1: "2" (3 stimuli make 3 pairs)
1 warning' "$(tail -n 2 <<<"$out")"
  run --check "$work/letter.txt"
  check "check of a file that stops" "1 orvik: 入力値が数値ではありません. (data file \"$work/letter.txt\", line 6, token \"x\": expected response 3 of subject 1, whose label \"s\" is on line 5)" "$status $err"
  check "check shows what was read before it stopped" '  subject 1 "s": label on line 5, responses on line 6' "$(tail -n 1 <<<"$out")"
  "$orvik" --check - <"$data/example_3x2.txt" >"$work/out"
  check "check reads standard input" "0 data file (standard input)" "$? $(head -n 1 "$work/out")"
}

# The sample saved as UTF-8, with or without a byte-order mark, is the study
# saved as Shift-JIS: --check says how it was read, and the report after its
# input line and the scores CSV are those of the Shift-JIS file.
scenario_a_utf8_data_file_is_read_as_the_same_study_in_shift_jis() {
  iconv -f CP932 -t UTF-8 "$source_dir/samples/fruits.txt" >"$work/u.txt"
  { printf '\xef\xbb\xbf'; cat "$work/u.txt"; } >"$work/b.txt"
  "$orvik" --batch "$source_dir/samples/fruits.txt" "$work/s.rep" --scores-csv "$work/s.csv" 2>"$work/err"
  check "the Shift-JIS sample runs" "0 " "$? $(cat "$work/err")"
  for name in u b; do
    run --check "$work/$name.txt"
    check "check of $name.txt reads cleanly" "0 reads cleanly: no warnings" "$status $(tail -n 1 <<<"$out")"
    check "check of $name.txt shows the labels" '  stimulus 1 "林": line 43' "$(grep 'stimulus 1 ' <<<"$out")"
    run --batch "$work/$name.txt" "$work/$name.rep" --scores-csv "$work/$name.csv"
    check "batch of $name.txt" "0 " "$status $err"
    check "report of $name.txt after its input line" "$(tail -n +2 "$work/s.rep" | od -c)" \
      "$(tail -n +2 "$work/$name.rep" | od -c)"
    check "scores of $name.txt" "$(od -c <"$work/s.csv")" "$(od -c <"$work/$name.csv")"
  done
  run --check "$work/u.txt"
  check "check says UTF-8" "  read as UTF-8 (it is UTF-8 text and not Shift-JIS text)" "$(sed -n 2p <<<"$out")"
  run --check "$work/b.txt"
  check "check says UTF-8 by its mark" "  read as UTF-8 (it starts with a UTF-8 byte-order mark)" "$(sed -n 2p <<<"$out")"
  run --check "$source_dir/samples/fruits.txt"
  check "check says Shift-JIS" "  read as Shift-JIS" "$(sed -n 2p <<<"$out")"
  run --check "$work/u.txt" --encoding shift-jis
  check "--encoding overrides the detection" "  read as Shift-JIS (as given)" "$(sed -n 2p <<<"$out")"

  iconv -f CP932 -t UTF-16 "$source_dir/samples/fruits.txt" >"$work/w.txt"
  run --batch "$work/w.txt" "$work/w.rep"
  check "UTF-16 is refused with how to save it" "1 orvik: the data file is UTF-16 (little-endian) text, which is not read. (data file \"$work/w.txt\": save it as UTF-8 or Shift-JIS text (in a spreadsheet, not as \"Unicode Text\"), or convert it: iconv -f UTF-16LE -t UTF-8 FILE > NEWFILE)" "$status $err"
  printf '\xef\xbb\xbf/\r\n2 1\r\n\r\n\r\ns\r\n1\r\nCafé\r\nTea\r\n' >"$work/e.txt"
  run --check "$work/e.txt"
  check "a character Shift-JIS lacks is refused with its line" "1 orvik: the data file holds a character that Shift-JIS cannot hold. (data file \"$work/e.txt\", line 7, token \"é\": the file is read as UTF-8 and converted to Shift-JIS; replace the character)" "$status $err"
}

# What the batch would fail, --check fails with the batch's message.
scenario_check_fails_what_the_batch_would_fail() {
  printf '/\r\n1 2\r\nx\r\ny\r\ns\r\n\r\nt\r\n\r\nA\r\n' >"$work/one.txt"
  run --batch "$work/one.txt" "$work/one.rep"
  check "one stimulus fails the batch" "1 orvik: 不正な浮動小数点数演算命令." "$status $err"
  run --check "$work/one.txt"
  check "one stimulus fails the check alike" "1 orvik: 不正な浮動小数点数演算命令." "$status $err"
  check "the check still shows the reading" '  stimulus 1 "A": line 9' "$(tail -n 1 <<<"$out")"
}

# Labels the plot cuts to the same two bytes: a warning, in batch on standard
# error, and --check exits 1.
scenario_labels_equal_after_the_cut_are_a_warning() {
  printf '/\r\n3 1\r\nx\r\ny\r\ns\r\n1 2 1\r\nApple\r\nApricot\r\nBanana\r\n' >"$work/ap.txt"
  local warning='line 8: stimuli 1 and 2 have the same label "Ap" (lines 7 and 8: "Apple" and "Apricot"); a label is the first two bytes of its line, make those differ'
  run --batch "$work/ap.txt" "$work/ap.rep" --scores-csv "$work/ap.csv"
  check "batch warns and completes" "0 orvik: warning: data file \"$work/ap.txt\", $warning" "$status $err"
  check "the CSV keeps the whole labels" "Apple Apricot Banana" "$(grep '^stimulus' "$work/ap.csv" | cut -d, -f3 | tr '\n' ' ' | sed 's/ $//')"
  run --check "$work/ap.txt"
  check "check exits 1 on the warning" "1 warning: $warning" "$status $(grep '^warning' <<<"$out")"
}

# Inputs that never end, or are larger than any file of their kind, are read
# up to a cap and refused there, naming the file and the cap.
scenario_an_endless_input_stops_at_the_cap_of_its_kind() {
  run --check /dev/zero
  check "check of /dev/zero" "1 orvik: the file is too large. (data file \"/dev/zero\": it holds more than 128 MiB, the most a data file is read to)" "$status $err"
  run --merge /dev/zero --output "$work/m.txt"
  check "merge of /dev/zero" "1 orvik: the file is too large. (response file \"/dev/zero\": it holds more than 1054607 bytes, the most a response file is read to)" "$status $err"
  check "merge of /dev/zero writes nothing" "absent" "$([[ -e $work/m.txt ]] && echo present || echo absent)"
}

# A file that mixes line ends: the warning says so, and the lines of every
# message are those an editor shows.
scenario_mixed_line_ends_are_named_and_lines_counted_as_an_editor_does() {
  printf '/\r\n3 1\r\nx\r\ny\r\ns\n1 2\r\n1 x\r\na\r\nb\r\nc\r\n' >"$work/mixed.txt"
  run --check "$work/mixed.txt"
  check "the mix is named on the line of the first LF alone" "warning: line 5: the file mixes line ends (9 lines end with CR LF, 1 with LF alone): in a file with a carriage return only a carriage return ends a line, so where a line feed stands alone the reader goes on as on the same line; line numbers here count every line end" "$(grep '^warning' <<<"$out")"
  check "the error names the editor's line" "1 orvik: 入力値が数値ではありません. (data file \"$work/mixed.txt\", line 7, token \"x\": expected response 2 of subject 1, whose label \"s\\x0A\" is on line 5)" "$status $err"
}

# A response file of the experiment where the merged data file belongs: the
# message says what it is and how to go on, for the batch and the check.
scenario_a_response_file_given_as_the_data_file_says_to_merge_it_first() {
  cp "$source_dir/experiment/tests/golden/japanese_name.response" "$work/s1.txt"
  for job in "--batch $work/s1.txt $work/s1.report" "--check $work/s1.txt"; do
    # shellcheck disable=SC2086
    run $job
    check "a response file given to ${job%% *}" \
      "1 orvik: 見出しの終わりを示す \"/\" で始まる行がありません. (data file \"$work/s1.txt\": no line starts with \"/\" to end the head lines; it is a response file of the experiment: join the subjects' response files into a data file with orvik --merge, then analyse that)" \
      "$status $err"
  done
}

# No display: the window cannot open; the message says so and how to run without one.
scenario_without_a_display_the_window_exits_2_with_the_batch_command_to_use() {
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$orvik" study.txt "my report.txt" 2>"$work/err")
  check "no display exits 2 with the hint" "2 orvik: no display can be opened for the analysis window: DISPLAY and WAYLAND_DISPLAY are not set
orvik: to run the analysis without a window: orvik --batch study.txt 'my report.txt'" "$? $(cat "$work/err")"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$orvik" 2>"$work/err"
  check "no display without names" "2 orvik: to run the analysis without a window: orvik --batch DATAFILE REPORTFILE" "$? $(tail -n 1 "$work/err")"
  # A display named but not there: the window program finds out from the window system.
  if [[ -x "$(dirname "$orvik")/../libexec/orvik-window" ]]; then
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4093 "$orvik" study.txt 2>"$work/err"
    check "unreachable display exits 2 with the hint" "2 orvik: no display can be opened for the analysis window: the window system could not start (DISPLAY=:4093)
orvik: to run the analysis without a window: orvik --batch study.txt REPORTFILE" "$? $(cat "$work/err")"
  else
    skip "unreachable display exits 2 with the hint" "this build has no window program"
  fi
}

# A comma-decimal locale changes the eigenvalues' separator and nothing else.
scenario_a_comma_decimal_locale_changes_only_the_separator_of_the_eigenvalues() {
  local loc
  for loc in de_DE.UTF-8 de_DE.utf8; do
    if LC_ALL=$loc locale -k decimal_point 2>/dev/null | grep -q '","'; then
      LC_ALL=$loc "$orvik" --batch "$data/example_3x2.txt" "$work/comma.report"
      check "comma locale eigenvalue" 1 "$(grep -c $'^ 1   0,333333333\r$' "$work/comma.report")"
      check "comma locale changes only that separator" "1 same" \
        "$(tr -cd , <"$work/comma.report" | wc -c) $(cmp -s <(tail -n +2 "$work/comma.report" | tr , .) \
          <(tail -n +2 "$golden/example_3x2.report") && echo same)"
      return
    fi
  done
  skip "comma locale eigenvalue" "no German locale (de_DE.UTF-8) is installed"
}

# A name that reaches one of the process's descriptors (/dev/stdout,
# /dev/fd/N) is written through that descriptor as the shell opened it: into
# a pipe, and at the end of a file the shell appends to, never replacing it.
scenario_outputs_named_by_dev_stdout_or_dev_fd_go_through_the_shells_descriptor() {
  local report bytes
  work=$work/descriptors && mkdir "$work"
  report=$(cat "$golden/example_3x2.report" | tail -n +2)
  bytes=$("$orvik" --batch "$data/example_3x2.txt" /dev/stdout 2>"$work/err" | tail -n +2)
  check "a report to /dev/stdout on a pipe" "0 $report" "$? $bytes"
  printf 'kept\n' >"$work/all.txt"
  "$orvik" --batch "$data/example_3x2.txt" /dev/stdout >>"$work/all.txt" 2>"$work/err"
  check "a report to /dev/stdout appended by the shell" "0 kept$report" \
    "$? $(head -n 1 "$work/all.txt")$(tail -n +3 "$work/all.txt")"
  "$orvik" --batch "$data/example_3x2.txt" "$work/r.txt" --scores-csv /dev/fd/3 3>>"$work/all.txt" 2>"$work/err"
  check "a CSV to /dev/fd/3 appended by the shell" "0 kept score" \
    "$? $(head -n 1 "$work/all.txt") $(grep -c '^kind,' "$work/all.txt" | sed 's/^1$/score/')"
  run --batch "$data/example_3x2.txt" /dev/fd/0
  check "a descriptor open for reading only" \
    "1 orvik: I/O エラー (105) (report file \"/dev/fd/0\": descriptor 0 is not open for writing)" "$status $err"
  check "nothing beside the names" "all.txt err out r.txt" "$(cd "$work" && echo $(ls -A))"
}

# A link that leads to no file yet still names the file it would create:
# two outputs through it are one file, refused before anything is written.
scenario_an_output_through_a_dangling_link_to_another_output_is_refused() {
  work=$work/links && mkdir "$work"
  ln -s r.rep "$work/s.csv"
  ln -s s.csv "$work/p.svg"
  ln -s missing/r.rep "$work/in-missing.csv"
  while IFS='|' read -r case args message; do
    # shellcheck disable=SC2086
    (cd "$work" && "$orvik" --batch "$data/example_3x2.txt" $args >"$work/out" 2>"$work/err")
    check "$case" "1 orvik: I/O エラー (32) ($message)" "$? $(cat "$work/err")"
    check "$case: nothing written" "in-missing.csv p.svg s.csv" "$(cd "$work" && echo $(ls -A | grep -v '^out$\|^err$'))"
  done <<'TABLE'
scores file through a dangling link to the report|r.rep --scores-csv s.csv|scores file "s.csv": it is the report file
plot file through two links, the last dangling, to the report|r.rep --plot p.svg|plot file "p.svg": it is the report file
report and scores through links into a missing folder|missing/r.rep --scores-csv in-missing.csv|scores file "in-missing.csv": it is the report file
TABLE
}

# A run ended by SIGINT, SIGTERM or SIGHUP while it waits for its data file
# removes the report it had begun; the old report stays as it was and the
# exit status is the signal's.
scenario_a_run_ended_by_a_signal_removes_its_unfinished_report() {
  local signal number pid waited
  work=$work/signals && mkdir "$work"
  printf 'old report\n' >"$work/kept.rep"
  for signal in INT TERM HUP; do
    number=$(kill -l "$signal")
    rm -f "$work/slow.fifo"
    mkfifo "$work/slow.fifo"
    # A background job of a script starts with SIGINT ignored; a user's
    # Ctrl-C reaches a foreground program that has it at its default.
    env --default-signal=INT "$orvik" --batch "$work/slow.fifo" "$work/kept.rep" 2>"$work/err" &
    pid=$!
    exec 3>"$work/slow.fifo"
    for ((waited = 0; waited < 500; ++waited)); do
      compgen -G "$work/.kept.rep.*" >/dev/null && break
      sleep 0.01
    done
    check "SIG$signal: the new report exists while the data file is read" "yes" \
      "$(compgen -G "$work/.kept.rep.*" >/dev/null && echo yes)"
    kill "-$signal" "$pid"
    wait "$pid"
    check "SIG$signal: the exit status is the signal's" "$((128 + number))" "$?"
    exec 3>&-
    check "SIG$signal: the old report stays and nothing is beside it" "old report|err kept.rep slow.fifo" \
      "$(cat "$work/kept.rep")|$(cd "$work" && echo $(ls -A))"
  done
}

# The long format: the same judgements as a data file give the same report but
# for its input line, and the same scores table.
scenario_long_format_gives_the_data_files_report_and_scores() {
  printf '/\r\n3 2\r\nx\r\ny\r\nS1\r\n1 2 1\r\nS2\r\n2 2 1\r\nAA\r\nBB\r\nCC\r\n' >"$work/study.txt"
  printf 'subject,trial,left_label,right_label,choice,rt_ms\r\nS1,1,AA,BB,left,500\r\nS2,1,BB,AA,left,410\r\nS1,2,CC,AA,left,380\r\nS2,2,AA,CC,right,300\r\nS2,3,CC,BB,right,200\r\nS1,3,BB,CC,left,700\r\n' >"$work/study.csv"
  run --batch "$work/study.txt" "$work/data.report" --scores-csv "$work/data.scores"
  check "data file run" "0 " "$status $err"
  run --batch "$work/study.csv" "$work/long.report" --scores-csv "$work/long.scores"
  check "long-format run" "0 " "$status $err"
  check "same report but the input line" "$(tail -n +2 "$work/data.report" | od -c)" "$(tail -n +2 "$work/long.report" | od -c)"
  check "same scores" "$(cat "$work/data.scores")" "$(cat "$work/long.scores")"
  cp "$work/study.csv" "$work/study.log"
  run --batch "$work/study.log" "$work/log.report" --input long
  check "--input long for any name" "0 $(tail -n +2 "$work/data.report" | od -c)" "$status $(tail -n +2 "$work/log.report" | od -c)"
  "$orvik" --batch - "$work/stdin.report" --input long <"$work/study.csv" 2>"$work/err"
  check "--input long from standard input" "0 $(tail -n +2 "$work/data.report" | od -c)" "$? $(tail -n +2 "$work/stdin.report" | od -c)"
}

# An incomplete subject stops the run with the file, the line and the subject;
# --skip-incomplete leaves it out with one warning; --check lists it, and with
# --skip-incomplete gives the batch's warning.
scenario_long_format_incomplete_subjects_are_refused_skipped_or_listed() {
  printf 'subject,left_label,right_label,choice\nS1,A,B,left\nS1,A,C,left\nS1,B,C,right\nS2,A,B,right\nS3,B,A,left\nS3,C,A,left\nS3,C,B,left\n' >"$work/panel.csv"
  run --batch "$work/panel.csv" "$work/r.txt"
  check "incomplete subject refused" "1 orvik: a subject has not judged every pair. (data file \"$work/panel.csv\", line 5: expected all 3 pairs of the 3 stimuli from subject \"S2\", whose rows start on line 5: 2 are missing, the first \"A\" and \"C\"; 1 subject has pairs missing; --skip-incomplete leaves them out)" "$status $err"
  check "no report after the refusal" "no report" "$([[ -e $work/r.txt ]] && echo report || echo no report)"
  run --batch "$work/panel.csv" "$work/r.txt" --skip-incomplete --scores-csv "$work/s.csv"
  check "incomplete subject left out with one warning" "0 orvik: warning: data file \"$work/panel.csv\": 1 subject left out, who did not judge every pair: \"S2\" (line 5)" "$status $err"
  check "two subjects analysed" "S1 S3" "$(awk -F, '$1 == "subject" {printf "%s%s", sep, $3; sep = " "}' "$work/s.csv")"
  run --check "$work/panel.csv"
  check "check exits 1 with an incomplete subject" 1 "$status"
  check "check shows the stimuli, the subjects and the incomplete one" \
"data file \"$work/panel.csv\"
  read as UTF-8
  long format, header on line 1: subject in column 1, left_label in column 2, right_label in column 3, choice in column 4
  3 stimuli in order of first appearance: 3 pairs per subject
  stimulus 1 \"A\": first on line 2
  stimulus 2 \"B\": first on line 2
  stimulus 3 \"C\": first on line 3
  3 subjects, 7 judgements
  incomplete: subject \"S2\", line 5: 1 of 3 pairs judged, the first missing \"A\" and \"C\"
1 incomplete subject" "$out"
  printf 'subject,left_label,right_label,choice\nS1,A,B,left\nS1,A,C,left\nS1,B,C,right\n' >"$work/clean.csv"
  run --check "$work/clean.csv"
  check "check of a complete study exits 0" "0 reads cleanly: every subject judged every pair once" "$status $(tail -n 1 <<<"$out")"
  run --check --skip-incomplete "$work/panel.csv"
  check "check with --skip-incomplete: the reading, the batch's warning, exit 1" \
"1 data file \"$work/panel.csv\"
  read as UTF-8
  long format, header on line 1: subject in column 1, left_label in column 2, right_label in column 3, choice in column 4
  3 stimuli in order of first appearance: 3 pairs per subject
  stimulus 1 \"A\": first on line 2
  stimulus 2 \"B\": first on line 2
  stimulus 3 \"C\": first on line 3
  3 subjects, 7 judgements
  incomplete: subject \"S2\", line 5: 1 of 3 pairs judged, the first missing \"A\" and \"C\"
warning: 1 subject left out, who did not judge every pair: \"S2\" (line 5)
1 warning|" "$status $out|$err"
  run --check --skip-incomplete "$work/clean.csv"
  check "check with --skip-incomplete of a complete study exits 0" \
    "0 reads cleanly: every subject judged every pair once" "$status $(tail -n 1 <<<"$out")"
  # Every subject incomplete: what stops the batch stops the check.
  printf 'subject,left_label,right_label,choice\nS1,A,B,left\nS2,A,C,left\n' >"$work/none.csv"
  run --batch "$work/none.csv" "$work/r.txt" --skip-incomplete
  batch_error=$err
  run --check "$work/none.csv" --skip-incomplete
  check "check with --skip-incomplete fails as the batch does" "1 $batch_error" "$status $err"
  run --check "$work/panel.csv" --input data
  check "--input data reads a .csv name as a data file" "1" "$status"
  check "--input data gives the data file's message" "見出しの終わりを示す" "$(grep -o '見出しの終わりを示す' <<<"$err")"
}

# Long work on a terminal shows one line of progress on standard error,
# redrawn in place and cleared before the bootstrap's summary; without a
# terminal (every other scenario) nothing of it is written. A bootstrap of
# 4000 replicates of the largest data file runs for seconds, long past the
# half second before the line shows.
scenario_long_work_on_a_terminal_shows_a_progress_line_that_is_gone_when_done() {
  if ! script -qfec true /dev/null >/dev/null 2>&1; then
    skip "progress on a terminal" "no 'script' to run orvik on a terminal"
    return
  fi
  local args=(--batch "$data/max_20x50.txt" "$work/r.txt" --bootstrap 4000)
  "$orvik" "${args[@]}" 2>"$work/plain.err" </dev/null
  check "without a terminal: exit 0 and the summary alone" "0 orvik: bootstrap: 4000 replicates" \
    "$? $(head -n 1 "$work/plain.err" | cut -c 1-33)"
  script -qfec "$(printf '%q ' "$orvik" "${args[@]}")" /dev/null >"$work/tty.out" </dev/null
  check "on a terminal: exit 0" 0 "$?"
  # The terminal ends each line with CR LF.
  local shown summary
  shown=$(tr -d '\n' <"$work/tty.out" | tr '\r' '\n')
  summary=$(tr -d '\n' <"$work/plain.err")
  check "progress lines: the phase, the share done and the time left" 0 \
    "$(grep -c -v -E -e '^orvik: bootstrap: [0-9]{1,2}%, about ([0-9]+ h )?([0-9]+ min )?([0-9]+ s )?left *$' -e '^ *$' \
      <<<"${shown%%orvik: bootstrap: 4000*}")"
  check "at least one progress line was drawn" yes \
    "$(grep -q -E '^orvik: bootstrap: [0-9]+%, about' <<<"$shown" && echo yes)"
  check "the line is cleared with blanks just before the summary" yes \
    "$(grep -q -P '\r {20,}\rorvik: bootstrap: 4000 replicates' "$work/tty.out" && echo yes)"
  check "the summary is as without a terminal" "$summary" "$(tr -d '\r\n' <<<"orvik: bootstrap: 4000${shown#*orvik: bootstrap: 4000}")"
}

# A spreadsheet's Shift-JIS CSV is the study saved as UTF-8: the same report
# after its input line and scores in UTF-8; --check and --encoding say how it
# is read. UTF-16 is refused naming it; a UTF-8 file that is Shift-JIS too is
# read as UTF-8 with a warning; a label pasted in from the other encoding is
# refused at its line.
scenario_long_format_in_shift_jis_reads_as_in_utf8() {
  printf 'subject,left_label,right_label,choice\r\n山田,林檎,蜜柑,left\r\n山田,葡萄,林檎,right\r\n山田,蜜柑,葡萄,left\r\n佐藤,蜜柑,林檎,right\r\n佐藤,葡萄,蜜柑,left\r\n佐藤,林檎,葡萄,left\r\n\r\n' >"$work/u.csv"
  iconv -f UTF-8 -t CP932 "$work/u.csv" >"$work/s.csv"
  run --batch "$work/u.csv" "$work/u.rep" --scores-csv "$work/u.scores"
  check "UTF-8 CSV runs" "0 " "$status $err"
  run --batch "$work/s.csv" "$work/s.rep" --scores-csv "$work/s.scores"
  check "Shift-JIS CSV runs" "0 " "$status $err"
  check "same report after the input line" "$(tail -n +2 "$work/u.rep" | od -c)" "$(tail -n +2 "$work/s.rep" | od -c)"
  check "same scores, in UTF-8" "$(cat "$work/u.scores")" "$(cat "$work/s.scores")"
  check "the scores name the stimuli" "stimulus,1,林檎," "$(grep -o '^stimulus,1,林檎,' "$work/s.scores")"
  run --check "$work/s.csv"
  check "check says Shift-JIS" "0   read as Shift-JIS" "$status $(sed -n 2p <<<"$out")"
  run --check "$work/s.csv" --encoding utf-8
  check "--encoding utf-8 refuses the Shift-JIS labels" "1 orvik: the data file holds text that is not UTF-8." "$status ${err%% (*}"
  iconv -f UTF-8 -t UTF-16 "$work/u.csv" >"$work/w.csv"
  run --check "$work/w.csv"
  check "UTF-16 CSV refused naming it" "1 orvik: the data file is UTF-16 (little-endian) text" "$status ${err%%, which*}"
  printf 'subject,left_label,right_label,choice\ns1,もも,A,left\ns1,A,B,right\ns1,B,もも,left\n' >"$work/m.csv"
  run --batch "$work/m.csv" "$work/m.rep"
  check "a file valid both ways is read as UTF-8 with a warning" "0 orvik: warning: data file \"$work/m.csv\": the file is valid UTF-8 and valid Shift-JIS, and is read as UTF-8, as its text reads: the label on line 2 \"もも\" would be \"繧ゅｂ\" in Shift-JIS (--encoding shift-jis reads it so)" "$status $err"
  run --check "$work/m.csv"
  check "check warns of it too" "1 1 warning" "$status $(tail -n 1 <<<"$out")"
  { head -n 7 "$work/s.csv"; printf 'x,もも,林檎,left\r\n'; } >"$work/x.csv"
  run --check "$work/x.csv"
  check "a UTF-8 label in a Shift-JIS file is refused at its line" "1 orvik: the data file mixes UTF-8 and Shift-JIS text. (data file \"$work/x.csv\", line 8, token \"もも\"" "$status ${err%%: expected*}"
}

run_scenario "batch command line" "$@"
