#!/usr/bin/env bash
# The plot export as a user runs it, with no display: the files as other tools
# read them, the report beside them, exit status and messages. Needs poppler's
# pdfinfo, pdftotext and pdffonts (scripts/setup.sh installs them); skipped
# (77) without them.
#
# orvik_plot_export_test.sh SCENARIO ORVIK SOURCE_DIR    runs one scenario
# orvik_plot_export_test.sh [--list]                     lists the scenarios
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # orvik, source folder
  use_orvik "$1" "$2"
  local tool
  for tool in pdfinfo pdftotext pdffonts; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: run scripts/setup.sh"; exit 77; }
  done
}

run() {  # runs orvik from the samples folder with no display; sets status, err
  (cd "$source_dir/samples" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$orvik" "$@" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  err=$(cat "$work/err")
}

# A file is written under a hidden name and renamed once complete: a run
# that fails leaves no hidden file behind.
check_no_stray_files() {
  check "no stray files" "" "$(find "$work" -name '.*' -type f)"
}

# PNG and SVG beside the unchanged report.
scenario_png_of_1000_by_700_beside_the_unchanged_report() {
  run --batch fruits.txt "$work/r.txt" --plot "$work/p.png"
  check "png exits 0 quietly" "0 " "$status $err"
  cmp -s "$golden/fruits.report" "$work/r.txt"
  check "report beside the png is unchanged" 0 $?
  check "png signature" "89504e470d0a1a0a" "$(head -c 8 "$work/p.png" | od -An -tx1 | tr -d ' \n')"
  check "png is 1000 x 700" "000003e8000002bc" "$(tail -c +17 "$work/p.png" | head -c 8 | od -An -tx1 | tr -d ' \n')"
}

# The sample saved as UTF-8 draws the plot of the Shift-JIS file, byte for byte.
scenario_png_of_the_sample_saved_as_utf8_equals_that_of_shift_jis() {
  iconv -f CP932 -t UTF-8 "$source_dir/samples/fruits.txt" >"$work/u.txt"
  run --batch fruits.txt "$work/r.txt" --plot "$work/s.png"
  check "png of the Shift-JIS sample" "0 " "$status $err"
  run --batch "$work/u.txt" "$work/u.rep" --plot "$work/u.png"
  check "png of the UTF-8 sample" "0 " "$status $err"
  cmp -s "$work/s.png" "$work/u.png"
  check "the two pngs are the same bytes" 0 $?
}

scenario_svg_holds_the_caption_and_the_labels_as_text() {
  run --batch fruits.txt "$work/r.txt" --plot "$work/p.svg" --size 640x480 --dims 2,1
  check "svg exits 0 quietly" "0 " "$status $err"
  check "svg holds the caption as text" 1 "$(grep -c '>第 1 次元<' "$work/p.svg")"
  check "svg holds a label as text" 1 "$(grep -c '>林<' "$work/p.svg")"
}

# PDF: one A4 page, the text extractable, the face embedded.
scenario_pdf_is_one_a4_page_with_its_text_extractable_and_its_face_embedded() {
  run --batch fruits.txt "$work/r.txt" --plot "$work/p.pdf"
  check "pdf exits 0 quietly" "0 " "$status $err"
  info=$(pdfinfo "$work/p.pdf")
  check "pdf has one page" 1 "$(awk '/^Pages:/ {print $2}' <<<"$info")"
  check "pdf page is A4" "(A4)" "$(awk '/^Page size:/ {print $NF}' <<<"$info")"
  text=$(pdftotext "$work/p.pdf" -)
  for expected in "第 2 次元" 林 蜜 葡 苺 桃 梨 柿 瓜 01 12; do
    check "pdf text holds $expected" 1 "$(grep -c -- "$expected" <<<"$text" | sed 's/^[1-9][0-9]*$/1/')"
  done
  fonts=$(pdffonts "$work/p.pdf" | tail -n +3)
  check "pdf fonts are all embedded" "yes" "$(awk '{print $(NF-4)}' <<<"$fonts" | sort -u)"
  check "pdf font is the plot face" 1 "$(grep -c 'IPAGothic' <<<"$fonts" | sed 's/^[1-9][0-9]*$/1/')"
}

# Dimensions beyond those kept plot the last one, as the window does: the
# sample study keeps 7.
scenario_dimensions_beyond_those_kept_plot_the_last_and_the_first() {
  run --batch fruits.txt "$work/r.txt" --plot "$work/clamped.png" --dims 99,-1
  run --batch fruits.txt "$work/r.txt" --plot "$work/last.png" --dims 7,1
  cmp -s "$work/clamped.png" "$work/last.png"
  check "dims beyond those kept plot the last and the first" 0 $?
}

# Refused: no kept dimension. The message, exit 1, the report complete, no
# file, and an older file of that name left as it was.
scenario_a_study_with_no_kept_dimension_refuses_the_plot_and_completes_the_report() {
  run --batch "$data/no_solution_3x3.txt" "$work/none.txt" --plot "$work/none.png"
  check "no dimension refused" "1 orvik: 描画できる次元がありません." "$status $err"
  cmp -s <(tail -n +2 "$golden/no_solution_3x3.report") <(tail -n +2 "$work/none.txt")
  check "report complete beside a refused plot" 0 $?
  check "refused plot writes no file" "absent" "$( [[ -e "$work/none.png" ]] && echo present || echo absent)"
  echo previous >"$work/kept.svg"
  run --batch "$data/no_solution_3x3.txt" "$work/r4.txt" --plot "$work/kept.svg"
  check "a refused plot leaves an older file as it was" "previous" "$(cat "$work/kept.svg")"
  check_no_stray_files
}

# A file that cannot be written: the error box's text, exit 1, the report
# complete, nothing left behind.
scenario_a_plot_file_that_cannot_be_written_fails_and_the_report_is_complete() {
  run --batch fruits.txt "$work/r2.txt" --plot "$work/no/folder/p.pdf"
  check "missing folder" "1 orvik: 不正なファイル名です. (plot file \"$work/no/folder/p.pdf\": its folder does not exist)" "$status $err"
  cmp -s "$golden/fruits.report" "$work/r2.txt"
  check "report complete beside a failed plot" 0 $?
  mkdir "$work/folder.png"
  run --batch fruits.txt "$work/r3.txt" --plot "$work/folder.png"
  check "folder as the file" "1 orvik: ファイルへのアクセスが拒否されました. (plot file \"$work/folder.png\": it is a folder)" "$status $err"
  # A full disk, through a link to /dev/full: the device is written in place,
  # never replaced, and the report beside it stays complete.
  ln -s /dev/full "$work/full.pdf"
  run --batch fruits.txt "$work/r5.txt" --plot "$work/full.pdf"
  check "PDF to a full disk" "1 orvik: ディスクがいっぱいです. (plot file \"$work/full.pdf\": the disk is full)" "$status $err"
  check "a full disk leaves the device a device" "character special file" "$(stat -L -c %F "$work/full.pdf")"
  cmp -s "$golden/fruits.report" "$work/r5.txt"
  check "report complete beside a PDF on a full disk" 0 $?
  check_no_stray_files
}

run_scenario "plot export" "$@"
