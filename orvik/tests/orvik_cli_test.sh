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

# The scores file and the plot file may not be the data file, the report or
# each other, by any spelling or link: refused before anything is written.
scenario_scores_and_plot_files_may_not_be_the_data_the_report_or_each_other() {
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
TABLE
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
# --skip-incomplete leaves it out with one warning; --check lists it.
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
  run --check "$work/panel.csv" --input data
  check "--input data reads a .csv name as a data file" "1" "$status"
  check "--input data gives the data file's message" "見出しの終わりを示す" "$(grep -o '見出しの終わりを示す' <<<"$err")"
}

run_scenario "batch command line" "$@"
