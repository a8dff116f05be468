#!/usr/bin/env bash
# wendro's command line as a user runs it, with no display of any kind: help
# and version print and exit 0, anything else is a usage error (exit 2, the
# usage on standard error). None of them may start the window system.
#
# wendro_cli_test.sh SCENARIO WENDRO VERSION    runs one scenario
# wendro_cli_test.sh [--list]                   lists the scenarios
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # wendro, its version
  wendro=$(realpath "$1")
  version=$2
}

run() {  # runs wendro without a display; sets status, out, err
  run_with_display "" "$@"
}

run_with_display() {  # DISPLAY to set, or "" for none, then the arguments; sets status, out, err
  local display=$1
  shift
  if [[ -n $display ]]; then
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" "$wendro" "$@" >"$work/out" 2>"$work/err" </dev/null
  else
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$wendro" "$@" >"$work/out" 2>"$work/err" </dev/null
  fi
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

scenario_help_and_version_print_on_standard_output_and_exit_0() {
  for help in --help -h; do
    run "$help"
    check "$help exits 0" 0 "$status"
    check "$help shows the usage first" "Usage: wendro [--study FILE] [--stimuli FILE] [--seed S] [--log FILE.csv]" "$(head -n 1 <<<"$out")"
    check "$help writes nothing to standard error" "" "$err"
  done

  run --version
  check "version exits 0" 0 "$status"
  check "version prints the name and version" "wendro $version" "$out"
}

usage_error() {  # expected message, arguments...
  local expected=$1
  shift
  run "$@"
  check "usage error exits 2: $*" 2 "$status"
  check "usage error names the problem: $*" "wendro: $expected" "$(head -n 1 <<<"$err")"
  check "usage error prints the synopsis: $*" 1 "$(grep -c '^Usage: wendro' <<<"$err")"
  check "usage error points to --help rather than list the options: $*" \
    "Run 'wendro --help' for the options. 0" "$(tail -n 1 <<<"$err") $(grep -c -e '--seed S ' <<<"$err")"
  check "usage error prints nothing on standard output: $*" "" "$out"
}

scenario_usage_errors_say_what_was_wrong() {
  usage_error "unknown option '--bogus'" --bogus
  usage_error "unknown option '-platform'" -platform offscreen
  usage_error "no arguments are taken: 'subject.txt'" subject.txt
  usage_error "--help takes no other arguments" --help extra
  usage_error "--version takes no other arguments" --version --help
  usage_error "--seed takes a whole number from 0 to 18446744073709551615: 'x'" --seed x
  usage_error '--practice takes a whole number from 0 to 10: "12"' --study s.txt --practice 12
  usage_error '--fullscreen takes yes or no: "maybe"' --fullscreen=maybe
}

# A study file, or a file it names, that cannot be used is refused before any
# window opens: exit 1, the file, the line and the reason on standard error.
study_refused() {  # name, expected message, study file content, options...
  local name=$1 expected=$2 content=$3
  shift 3
  printf '%b' "$content" >"$work/study.txt"
  run --study "$work/study.txt" "$@"
  check "$name exits 1" 1 "$status"
  check "$name says why" "wendro: $expected" "${err//$work\//}"
  check "$name prints nothing on standard output" "" "$out"
}

scenario_a_study_file_that_cannot_be_used_is_refused_before_any_window_opens() {
  study_refused "unknown key" \
    'unknown key "practise"; the keys are stimuli, instructions, practice, progress, interval_ms, fixation, thanks, fullscreen, lang, title, name_prompt, start, announce, practice_mark, left_button, right_button, next, submit_url. (study file "study.txt", line 2)' \
    '# fruit\npractise = 2\n'
  study_refused "bad value" 'interval_ms takes a whole number from 0 to 10000: "fast" (study file "study.txt", line 1)' \
    'interval_ms = fast\n'
  study_refused "key twice" 'progress is given twice; it was set on line 1. (study file "study.txt", line 3)' \
    'progress = yes\n\nprogress = no\n'
  study_refused "stimulus file missing beside the study" \
    'ファイルが見つかりません. (stimulus file "fruits.txt": it does not exist)' 'stimuli = fruits.txt\n'
  study_refused "instructions missing" \
    'ファイルが見つかりません. (instructions file "intro.txt": it does not exist)' 'instructions = intro.txt\n'
  printf 'はじめに\n\x82\xa0\n' >"$work/intro.txt"
  study_refused "instructions not UTF-8" \
    'the line is not UTF-8 text; save the instructions as UTF-8. (instructions file "intro.txt", line 2)' \
    'instructions = intro.txt\n'
  # An option overrides the study file: its bad key is not reached, but its
  # stimulus file named on the command line is.
  printf 'りんご\n' >"$work/one.txt"
  study_refused "an option over the file" \
    'only 1 stimulus; a study needs 2 to 20. (stimulus file "one.txt", line 1)' \
    'stimuli = fruits.txt\n' --stimuli "$work/one.txt"
  run --study "$work/none.txt"
  check "a missing study file exits 1" "1 wendro: ファイルが見つかりません. (study file \"none.txt\": it does not exist)" \
    "$status ${err//$work\//}"
}

# A study file that can be used goes as far as the display: without one,
# wendro says so, exits 2 and creates no log.
scenario_a_good_study_file_is_taken_and_waits_for_a_display() {
  mkdir -p "$work/study"
  printf 'りんご\nなし\nかき\n' >"$work/study/fruits.txt"
  printf '左右の果物のうち、好きな方を選んでください。\n' >"$work/study/intro.txt"
  printf '# every key\nstimuli = fruits.txt\ninstructions = intro.txt\npractice = 2\nprogress = yes\ninterval_ms = 300\nfixation = yes\nthanks = ありがとうございました\nfullscreen = no\n' \
    >"$work/study/study.txt"
  run --study "$work/study/study.txt" --seed 17 --log "$work/s17.csv"
  check "a good study file waits for a display" "2 wendro: no display can be opened for the experiment window: DISPLAY and WAYLAND_DISPLAY are not set" \
    "$status $err"
  check "a good study file creates no log without a display" "" "$(ls "$work" | grep -v -x -e out -e err -e study)"
}

# A stimulus file that cannot be used is refused before any window opens:
# exit 1, the file, the line and the reason on standard error.
refused() {  # name, expected message, file content
  printf '%b' "$3" >"$work/stimuli.txt"
  run --stimuli "$work/stimuli.txt"
  check "$1 exits 1" 1 "$status"
  check "$1 says why" "wendro: $2" "${err//$work\//}"
  check "$1 prints nothing on standard output" "" "$out"
}

scenario_a_stimulus_file_that_cannot_be_used_is_refused_before_any_window_opens() {
  printf 'not a picture' >"$work/broken.png"
  refused "one stimulus" 'only 1 stimulus; a study needs 2 to 20. (stimulus file "stimuli.txt", line 2)' '# x\nりんご\n'
  refused "duplicate label" 'the label "なし" is already that of line 2. (stimulus file "stimuli.txt", line 3)' 'りんご\nなし\nなし\n'
  refused "missing picture" 'the picture "none.png" does not exist. (stimulus file "stimuli.txt", line 1)' 'りんご\tnone.png\nなし\n'
  refused "broken picture" 'the picture "broken.png" cannot be read: Unsupported image format. (stimulus file "stimuli.txt", line 2)' 'りんご\nなし\tbroken.png\n'
  # A PNG of 4 x 4 pixels whose header is whole and whose pixel data is cut
  # short: decoded whole, it is refused, and libpng's own line is not shown.
  printf '%b' '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x04\x00\x00\x00\x04\x08\x02\x00\x00\x00\x26\x93\x09\x29' \
    '\x00\x00\x00\x3fIDAT\x78\x01\x01\x34\x00\xcb\xff\x00\xa5\x4d\xca\x18\x25\x30\xbb\x1d\x6d\x13\x2c\xde\x00' \
    '\xd6\x23\x7b\x2e\xd9\x1e\x3f\x72\x1f' >"$work/cut.png"
  refused "cut picture" 'the picture "cut.png" cannot be read: Unable to read image data. (stimulus file "stimuli.txt", line 3)' 'りんご\nなし\nかき\tcut.png\n'
  refused "control character" 'the label "な\x0Dし" has a control character (\x0D); a label is printable text. (stimulus file "stimuli.txt", line 2)' 'りんご\nな\rし\r\n'
  run --stimuli /dev/zero
  check "an endless stimulus file stops at its cap" "1 wendro: the file is too large. (stimulus file \"/dev/zero\": it holds more than 1 MiB, the most a stimulus file is read to)" "$status $err"
  run --stimuli "$work/none.txt"
  check "a missing stimulus file exits 1" 1 "$status"
  check "a missing stimulus file is named" 1 "$(grep -c 'stimulus file' <<<"$err")"
}

# A log that already holds something (the last subject's, the same command
# line run again), the stimulus file itself for one, is refused before the
# window opens and kept.
scenario_a_log_that_already_holds_something_is_refused_and_kept() {
  printf 'りんご\nなし\n' >"$work/stimuli.txt"
  printf 'trial,left\r\n1,1\r\n' >"$work/rt.csv"
  for log in ./stimuli.txt rt.csv; do
    before=$(od -c <"$work/$log")
    run --stimuli "$work/stimuli.txt" --log "$work/$log"
    check "a filled log $log exits 1" 1 "$status"
    check "a filled log $log says why" \
      "wendro: the response-time log already holds something. (response-time log \"$log\": it would be emptied; name a new log, or remove this one first)" \
      "${err//$work\//}"
    check "a filled log $log is kept" "$before" "$(od -c <"$work/$log")"
  done
}

# Without a display wendro says so and exits 2 before it creates anything:
# the same command line with a display then finds its log as it was.
scenario_without_a_display_it_says_so_exits_2_and_creates_no_file() {
  printf 'りんご\nなし\n' >"$work/stimuli.txt"
  run --stimuli "$work/stimuli.txt" --seed 3 --log "$work/rt.csv"
  check "no display exits 2" 2 "$status"
  check "no display says so" \
    "wendro: no display can be opened for the experiment window: DISPLAY and WAYLAND_DISPLAY are not set" "$err"
  check "no display prints nothing on standard output" "" "$out"
  check "no display creates no log" "" "$(ls "$work" | grep -v stimuli.txt | grep -v -x -e out -e err)"

  # A display that is named but cannot be opened: Qt's fatal message would
  # abort (134); wendro says what it tried instead.
  run_with_display ":4711" --stimuli "$work/stimuli.txt" --log "$work/rt.csv"
  check "an unreachable display exits 2" 2 "$status"
  check "an unreachable display says so" \
    "wendro: no display can be opened for the experiment window: the window system could not start (DISPLAY=:4711)" \
    "$err"
  check "an unreachable display creates no log" "" "$(ls "$work" | grep -v stimuli.txt | grep -v -x -e out -e err)"

  # A log left holding only its header (the run ended on the GO screen) is
  # not "something": the next run is not refused, and nothing is written yet.
  printf 'trial,left,right,left_label,right_label,choice,rt_ms,seed\r\n' >"$work/rt.csv"
  before=$(od -c <"$work/rt.csv")
  run --stimuli "$work/stimuli.txt" --log "$work/rt.csv"
  check "a log holding only its header is not refused" 2 "$status"
  check "a log holding only its header is left as it was without a display" "$before" "$(od -c <"$work/rt.csv")"
}

run_scenario "wendro command line" "$@"
