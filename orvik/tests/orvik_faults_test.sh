#!/usr/bin/env bash
# Faults of the system around the command line, each through the real program:
# a full disk, a read-only folder, a folder where a file is expected, huge
# inputs, and data that arrives through a pipe. Each failure exits 1 with the
# message of its error code; what was written before the fault stays on disk.
# The messages are matched by their text for the code, so that a message that
# also names the file still matches.
#
# orvik_faults_test.sh SCENARIO ORVIK SOURCE_DIR [sanitized]    runs one scenario
# orvik_faults_test.sh [--list]                                 lists the scenarios
# With "sanitized" the memory figures are shown but not bounded: the
# sanitizers hold freed memory back on purpose.
set -u
source "$(dirname "$0")/../../testing/checks.sh"

disk_full="ディスクがいっぱいです"
access_denied="ファイルへのアクセスが拒否されました"
no_slash_line='見出しの終わりを示す "/" で始まる行がありません'

setup() {  # orvik, source folder, [sanitized]
  use_orvik "$1" "$2"
  sanitized=${3:-}
  responses=$source_dir/experiment/tests/golden
  fruits=$source_dir/samples/fruits.txt
  chmod 755 "$work"

  mkdir "$work/responses"
  cp "$responses/japanese_name.response" "$responses/empty_name.response" "$work/responses/"
  inputs=("$work/responses/japanese_name.response" "$work/responses/empty_name.response")

  # Mount namespaces: a read-only bind and a small file system exist only for
  # the commands run inside, and vanish with them. Unprivileged users get one
  # with a user namespace; root may also create one directly.
  private_mounts=()
  local candidate
  for candidate in "unshare --user --map-root-user --mount" "unshare --mount"; do
    # shellcheck disable=SC2086
    if $candidate true 2>/dev/null; then
      read -ra private_mounts <<<"$candidate"
      break
    fi
  done
}

run() {  # runs orvik with the given arguments; sets status and err
  "$orvik" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  err=$(cat "$work/err")
}

# The run failed (exit 1) with the message for its error code.
check_failure() {  # name, message
  if [[ $status -eq 1 ]] && grep -qF -- "$2" "$work/err"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  expected: exit 1 and a message with %q\n  actual:   exit %s: %q\n' "$1" "$2" "$status" "$err"
  fi
}

same_file() {  # name, expected file, actual file
  if cmp -s "$2" "$3"; then
    passes=$((passes + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s: %s differs from %s\n' "$1" "$3" "$2"
    cmp "$2" "$3" 2>&1 | sed 's/^/  /'
  fi
}

# The report after its input line, which names the input as given.
report_body() { tail -c +$(($(head -n 1 "$1" | wc -c) + 1)) "$1"; }

# The sample study's complete report, in $work/fruits.report: a fault after
# the report must leave this report.
complete_sample_report() {
  run --batch "$fruits" "$work/fruits.report"
  check "the sample study, the complete report the faults are compared with" "0 " "$status $err"
}

# Runs orvik inside a private mount namespace after the mount commands in
# $1 and before the commands in $2 (shell texts; $work is set, $status is
# orvik's); sets status and err. Status 99: the mounts failed.
run_mounted() {  # mounts, after, orvik arguments...
  local mounts=$1 after=$2
  shift 2
  work=$work "${private_mounts[@]}" bash -c "$mounts || exit 99
    \"\$0\" \"\$@\" >\"\$work/out\" 2>\"\$work/err\" </dev/null
    status=\$?
    $after
    exit \$status" "$orvik" "$@"
  status=$?
  err=$(cat "$work/err")
}

# --- A full disk ------------------------------------------------------------
scenario_a_full_disk_fails_the_report_the_scores_and_the_merge_with_its_message() {
  complete_sample_report

  run --batch "$data/example_3x2.txt" /dev/full
  check_failure "report to a full disk" "$disk_full"

  run --batch "$fruits" "$work/csv_full.report" --scores-csv /dev/full
  check_failure "scores CSV to a full disk" "$disk_full"
  same_file "the report before the CSV on a full disk is complete" "$work/fruits.report" "$work/csv_full.report"

  run --merge "${inputs[@]}" --output /dev/full
  check_failure "merged data file to a full disk" "$disk_full"
}

# --- Standard output and standard error lost ---------------------------------
# A job whose reading, usage or summary cannot be written has not done what it
# was asked: exit 1, told on standard error while that still works. A job
# that has nothing to write there loses nothing and still exits 0.
scenario_a_lost_write_to_standard_output_or_error_fails_the_job() {
  complete_sample_report
  printf 'subject,left_label,right_label,choice\nS1,A,B,left\nS1,A,C,left\nS1,B,C,right\nS2,A,B,right\n' >"$work/panel.csv"
  local -a job
  for words in "--check|$fruits" "--check|$work/panel.csv|--skip-incomplete" "--help" "--version" \
    "--batch|$fruits|-"; do
    IFS='|' read -ra job <<<"$words"
    "$orvik" "${job[@]}" >/dev/full 2>"$work/err" </dev/null
    status=$?
    err=$(cat "$work/err")
    check_failure "${job[*]} to a full standard output" "$disk_full. ("
    check "${job[*]} to a full standard output: one message" 1 "$(wc -l <"$work/err")"
  done
  check "the check's message names standard output" "orvik: $disk_full. (standard output: the disk is full)" \
    "$("$orvik" --version 2>&1 >/dev/full)"
  "$orvik" --version >&- 2>"$work/err"
  check "a closed standard output" "1 orvik: I/O エラー (6) (standard output)" "$? $(cat "$work/err")"

  "$orvik" --batch "$fruits" "$work/summary.report" --bootstrap 100 2>/dev/full </dev/null
  check "a bootstrap summary to a full standard error exits 1" 1 "$?"
  same_file "the report beside the lost summary is complete" "$work/fruits.report" "$work/summary.report"
  # A response left over after the first subject's: a warning, and the run completes.
  printf '/\r\n3 2\r\nx\r\ny\r\nS1\r\n1 2 1 2\r\nS2\r\n2 2\r\n1\r\nAA\r\nBB\r\nCC\r\n' >"$work/left.txt"
  "$orvik" --batch "$work/left.txt" "$work/warned.report" 2>"$work/err" </dev/null
  check "the data file with a response left over is a warning" "0 1" "$? $(grep -c 'warning' "$work/err")"
  "$orvik" --batch "$work/left.txt" "$work/warned.report" 2>/dev/full </dev/null
  check "its warning to a full standard error exits 1" 1 "$?"
  "$orvik" --batch "$fruits" "$work/b.report" --bootstrap 100 --bootstrap-csv "$work/b.csv" 2>/dev/full >/dev/full
  check "a bootstrap to its file writes to neither stream and exits 0" 0 "$?"
  "$orvik" --merge "${inputs[@]}" --output "$work/merged.txt" >/dev/full 2>/dev/full
  check "a merge writes to neither stream and exits 0" 0 "$?"
}

# Runs orvik with the given arguments on a private 16 KiB file system at
# $work/small, prepared by the commands `prepare` and copied out by `after`
# before it vanishes with the namespace. Returns 1, with a skip line for
# `name`, where no such file system can be had.
run_on_small_disk() {  # name, prepare, after, orvik arguments...
  local name=$1 prepare=$2 after=$3
  shift 3
  if ((${#private_mounts[@]} == 0)); then
    skip "$name" "mount namespaces are not available (unshare failed)"
    return 1
  fi
  mkdir -p "$work/small"
  run_mounted 'mount -t tmpfs -o size=16k tmpfs "$work/small" && '"$prepare" "$after" "$@"
  if [[ $status -eq 99 ]]; then
    skip "$name" "no small file system can be mounted here"
    return 1
  fi
}

# A disk that fills up while the report is written (16 KiB for 59 KiB of
# report) over an old report: the old report stays as it was and nothing is
# left beside it. The small file system vanishes with the namespace; what is
# on it is copied out.
scenario_a_disk_that_fills_up_keeps_the_old_file_and_nothing_beside_it() {
  if run_on_small_disk "report on a disk that fills up" 'printf "old report\r\n" >"$work/small/max.report"' \
    'cp "$work/small/max.report" "$work/max_kept.report"; ls -A "$work/small" >"$work/small_listing"' \
    --batch "$data/max_20x50.txt" "$work/small/max.report"; then
    check_failure "report on a disk that fills up" "$disk_full"
    check "a report on a disk that fills up leaves the old report as it was" "old report" \
      "$(tr -d '\r' <"$work/max_kept.report")"
    check "a report on a disk that fills up leaves nothing beside the old report" "max.report" \
      "$(cat "$work/small_listing")"
  fi

  # A merge onto a full disk over an old data file: the old file stays as it was.
  if run_on_small_disk "merge on a full disk" 'printf "old data\r\n" >"$work/small/merged.txt" &&
      { dd if=/dev/zero of="$work/small/fill" bs=1024 2>/dev/null; true; }' \
    'cp "$work/small/merged.txt" "$work/merged_kept.txt"; ls -A "$work/small" >"$work/small_listing"' \
    --merge "${inputs[@]}" --output "$work/small/merged.txt"; then
    check_failure "merge on a full disk" "$disk_full"
    check "a merge on a full disk leaves the old data file as it was" "old data" \
      "$(tr -d '\r' <"$work/merged_kept.txt")"
    check "a merge on a full disk leaves nothing beside the old data file" "fill merged.txt" \
      "$(tr '\n' ' ' <"$work/small_listing" | sed 's/ $//')"
  fi
}

# --- A read-only folder -------------------------------------------------------
run_readonly() {  # orvik arguments...
  if [[ $readonly_how == mount ]]; then
    run_mounted 'mount --bind "$work/readonly" "$work/readonly" && mount -o remount,bind,ro "$work/readonly"' : "$@"
  else
    run "$@"
  fi
}

scenario_a_read_only_folder_refuses_every_file_and_stays_empty() {
  mkdir "$work/readonly"
  readonly_how=
  if ((${#private_mounts[@]})); then
    readonly_how=mount
  elif [[ $(id -u) -ne 0 ]]; then
    chmod a-w "$work/readonly"
    readonly_how=permissions
  fi
  if [[ -z $readonly_how ]]; then
    skip "read-only folder" "root writes into any folder, and mount namespaces are not available (unshare failed)"
    return
  fi
  echo "read-only folder: made read-only by $([[ $readonly_how == mount ]] && echo "a read-only bind mount in a private mount namespace" || echo "its permissions")"
  complete_sample_report

  run_readonly --batch "$data/example_3x2.txt" "$work/readonly/r.report"
  check_failure "report into a read-only folder" "$access_denied"
  check "no report in the read-only folder" "" "$(ls -A "$work/readonly")"

  run_readonly --batch "$fruits" "$work/csv_readonly.report" --scores-csv "$work/readonly/scores.csv"
  check_failure "scores CSV into a read-only folder" "$access_denied"
  same_file "the report before the CSV into a read-only folder is complete" "$work/fruits.report" \
    "$work/csv_readonly.report"

  run_readonly --merge "${inputs[@]}" --output "$work/readonly/merged.txt"
  check_failure "merged data file into a read-only folder" "$access_denied"
  check "no data file in the read-only folder" "" "$(ls -A "$work/readonly")"
}

# --- A folder where a file is expected ----------------------------------------
scenario_a_folder_where_a_file_is_expected_is_refused_and_nothing_is_written() {
  complete_sample_report
  mkdir -p "$work/folder.txt" "$work/folder.report" "$work/folder.csv"
  run --batch "$work/folder.txt" "$work/from_folder.report"
  check_failure "a folder as the data file" "$access_denied"
  check "a folder as the data file creates no report" "absent" \
    "$([[ -e $work/from_folder.report ]] && echo present || echo absent)"

  run --batch "$data/example_3x2.txt" "$work/folder.report"
  check_failure "a folder as the report" "$access_denied"
  check "a folder as the report stays an empty folder" "folder " \
    "$([[ -d $work/folder.report ]] && echo folder) $(ls -A "$work/folder.report")"

  run --batch "$fruits" "$work/csv_folder.report" --scores-csv "$work/folder.csv"
  check_failure "a folder as the scores CSV" "$access_denied"
  same_file "the report before a folder as the CSV is complete" "$work/fruits.report" "$work/csv_folder.report"

  run --merge "${inputs[0]}" "$work/folder.txt" --output "$work/merged_from_folder.txt"
  check_failure "a folder as a response file" "$access_denied"
  check "a folder as a response file writes no data file" "absent" \
    "$([[ -e $work/merged_from_folder.txt ]] && echo present || echo absent)"

  run --merge "${inputs[@]}" --output "$work/folder.report"
  check_failure "a folder as the merged data file" "$access_denied"
}

# --- Huge inputs: bounded time and memory ---------------------------------------
# Runs orvik under GNU time; sets status, err, seconds and kilobytes (peak
# resident memory). A run that takes more than two minutes counts as a hang.
run_measured() {  # orvik arguments...
  timeout 120 /usr/bin/time -v -o "$work/time" "$orvik" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  err=$(cat "$work/err")
  kilobytes=$(sed -n 's/^\tMaximum resident set size (kbytes): //p' "$work/time")
  seconds=$(sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
}

# Memory may grow with the input, up to the input held a few times over.
check_memory() {  # name, input file
  local input_kb=$(($(stat -c %s "$2") / 1024))
  printf 'figures: %s: %s KiB input, %s elapsed, %s KiB peak resident\n' "$1" "$input_kb" "$seconds" "$kilobytes"
  if [[ $sanitized != sanitized ]]; then
    check "$1: peak memory within 3 times the input and 64 MiB" yes \
      "$(((kilobytes <= 3 * input_kb + 65536)) && echo yes || echo "no: $kilobytes KiB")"
  fi
}

# A head line of a million bytes before the slash line, in $work/long_line.txt.
write_long_line_file() {
  { head -c 1000000 /dev/zero | tr '\0' x; printf '\r\n'; cat "$data/example_3x2.txt"; } >"$work/long_line.txt"
}

# 100 MB of random bytes without any "/" or Ctrl-Z: no line can end the head,
# and the reader has to go through all of it.
scenario_a_hundred_megabytes_of_garbage_is_read_through_in_bounded_memory() {
  head -c 110000000 /dev/urandom | tr -d '/\032' | head -c 100000000 >"$work/garbage.txt"
  run_measured --batch "$work/garbage.txt" "$work/garbage.report"
  check_failure "100 MB of garbage" "$no_slash_line"
  check_memory "100 MB of garbage" "$work/garbage.txt"

  # The same 100 MB as head lines of a valid file: read through to the data.
  { cat "$work/garbage.txt"; printf '\r\n'; cat "$data/example_3x2.txt"; } >"$work/garbage_head.txt"
  rm "$work/garbage.txt"
  run_measured --batch "$work/garbage_head.txt" "$work/garbage_head.report"
  check "100 MB of garbage head lines, then the data" "0 " "$status $err"
  check_memory "100 MB of garbage head lines, then the data" "$work/garbage_head.txt"
  same_file "the report after 100 MB of head lines" <(report_body "$golden/example_3x2.report") \
    <(report_body "$work/garbage_head.report")
  rm "$work/garbage_head.txt"
}

scenario_a_line_of_a_million_bytes_before_the_slash_line_is_read_in_bounded_memory() {
  write_long_line_file
  run_measured --batch "$work/long_line.txt" "$work/long_line.report"
  check "a line of a million bytes before the slash line" "0 " "$status $err"
  check_memory "a line of a million bytes before the slash line" "$work/long_line.txt"
  same_file "the report after a line of a million bytes" <(report_body "$golden/example_3x2.report") \
    <(report_body "$work/long_line.report")
}

# A long-format file that never ends a line (a device such as /dev/zero): the
# first row is refused at its line once it passes the longest a row may be,
# instead of a buffer that grows until the memory runs out.
scenario_a_long_format_file_without_line_ends_is_refused_at_its_first_line() {
  # /dev/zero: its start, all NULs, reads as UTF-32, refused before any row.
  printf 'old report\r\n' >"$work/zero.report"
  run_measured --batch /dev/zero "$work/zero.report" --input long
  check_failure "/dev/zero as a long-format file" \
    'the data file is UTF-32 (little-endian) text, which is not read. (data file "/dev/zero"'
  check "the old report stays after /dev/zero" "old report" "$(tr -d '\r' <"$work/zero.report")"
  check "nothing is left beside the old report" "zero.report" "$(cd "$work" && ls -A | grep zero)"
  printf 'figures: /dev/zero: %s elapsed, %s KiB peak resident\n' "$seconds" "$kilobytes"
  if [[ $sanitized != sanitized ]]; then
    check "/dev/zero is read in bounded memory" yes "$(((kilobytes <= 65536)) && echo yes || echo "no: $kilobytes KiB")"
  fi
  # Text that never ends its first line, from a pipe that never ends: the
  # longest row stops it.
  mkfifo "$work/endless.csv"
  tr '\0' x </dev/zero >"$work/endless.csv" &
  local writer=$!
  printf 'old report\r\n' >"$work/endless.report"
  run_measured --batch "$work/endless.csv" "$work/endless.report" --input long
  kill "$writer" 2>/dev/null
  wait "$writer" 2>/dev/null
  check_failure "an endless first line from a pipe" \
    "a row longer than 1048576 bytes. (data file \"$work/endless.csv\", line 1: expected its line end within 1048576 bytes"
  check "the old report stays after the endless line" "old report" "$(tr -d '\r' <"$work/endless.report")"
  check "nothing is left beside it" "endless.csv endless.report" "$(cd "$work" && echo $(ls -A | grep endless))"
  printf 'figures: endless line: %s elapsed, %s KiB peak resident\n' "$seconds" "$kilobytes"
  if [[ $sanitized != sanitized ]]; then
    check "the endless line is read in bounded memory" yes \
      "$(((kilobytes <= 65536)) && echo yes || echo "no: $kilobytes KiB")"
  fi
  rm -f "$work/endless.csv"
}

# Memory that runs out: a study of 200,000 subjects of two stimuli under a
# limit of the address space (ulimit -v) that a study of one subject runs in.
# The job fails with exit 1 and a message, as any failed job does, the old
# report stays and no new file is left beside it. The sanitizers reserve far
# more address space than any such limit, so they skip it.
scenario_memory_that_runs_out_fails_the_job_and_keeps_the_old_report() {
  if [[ $sanitized == sanitized ]]; then
    skip "memory that runs out" "the sanitizers reserve more address space than the limit allows"
    return
  fi
  local limit=16384  # KiB
  printf 'subject,left_label,right_label,choice\ns,A,B,left\n' >"$work/one.csv"
  awk 'BEGIN { print "subject,left_label,right_label,choice"
    for (s = 1; s <= 200000; ++s) printf "subject %d,A,B,%s\n", s, (s % 3 ? "left" : "right") }' >"$work/many.csv"
  (ulimit -v $limit && "$orvik" --batch "$work/one.csv" "$work/one.report" >/dev/null 2>"$work/err")
  if [[ $? -ne 0 ]]; then
    skip "memory that runs out" "orvik does not start within $limit KiB of address space here: $(cat "$work/err")"
    return
  fi
  printf 'old report\r\n' >"$work/many.report"
  (ulimit -v $limit && exec "$orvik" --batch "$work/many.csv" "$work/many.report" --scores-csv "$work/many-scores.csv" \
    >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  err=$(cat "$work/err")
  check "out of memory: exit 1 and the message" \
    "1 orvik: out of memory: the job needs more memory than this process may use; no file was replaced" "$status $err"
  check "out of memory: the old report stays" "old report" "$(tr -d '\r' <"$work/many.report")"
  check "out of memory: nothing is left beside it" "many.csv many.report" "$(cd "$work" && echo $(ls -A | grep many))"
  run --batch "$work/many.csv" "$work/many.report"
  check "without the limit the same study is analysed" "0 " "$status $err"
}

# --- Data on a pipe -----------------------------------------------------------
# More than a pipe holds at once, so the reader waits for the writer.
scenario_a_data_file_on_a_pipe_or_a_named_pipe_gives_the_report_of_its_file() {
  write_long_line_file
  run --batch <(cat "$work/long_line.txt") "$work/pipe.report"
  check "a data file on a pipe" "0 " "$status $err"
  same_file "the report of a data file on a pipe" <(report_body "$golden/example_3x2.report") \
    <(report_body "$work/pipe.report")

  # A pipe's other end waits at most a minute for orvik to open it.
  mkfifo "$work/data.fifo"
  timeout 60 sh -c 'cat "$0" >"$1"' "$work/long_line.txt" "$work/data.fifo" &
  run --batch "$work/data.fifo" "$work/fifo.report"
  wait
  check "a data file on a named pipe" "0 " "$status $err"
  same_file "the report of a data file on a named pipe" <(report_body "$golden/example_3x2.report") \
    <(report_body "$work/fifo.report")
}

scenario_a_report_into_a_named_pipe_arrives_whole() {
  mkfifo "$work/report.fifo"
  timeout 60 cat "$work/report.fifo" >"$work/from_fifo.report" &
  run --batch "$data/example_3x2.txt" "$work/report.fifo"
  wait
  check "a report into a named pipe" "0 " "$status $err"
  same_file "the report through a named pipe" <(report_body "$golden/example_3x2.report") \
    <(report_body "$work/from_fifo.report")
}

scenario_a_response_file_on_a_pipe_merges_as_from_its_file() {
  run --merge <(cat "${inputs[0]}") "${inputs[1]}" --output "$work/merged_from_pipe.txt"
  check "a response file on a pipe" "0 " "$status $err"
  run --merge "${inputs[@]}" --output "$work/merged_from_files.txt"
  check "a response file on a pipe merges as from its file" \
    "$(tail -n +2 "$work/merged_from_files.txt" | od -c)" "$(tail -n +2 "$work/merged_from_pipe.txt" | od -c)"
}

run_scenario "faults" "$@"
