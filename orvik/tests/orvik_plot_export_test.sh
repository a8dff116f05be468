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

# Labels with control bytes (any byte may stand in a data file's label line):
# the SVG is still XML that xmllint takes, the bytes written as "?".
scenario_svg_of_labels_with_control_bytes_is_well_formed_xml() {
  if ! command -v xmllint >/dev/null; then
    skip "svg of control bytes" "xmllint is not installed"
    return
  fi
  # Subject 1 as ESC "[", subject 2 as NUL SOH, the last stimulus as BEL and
  # a backspace; the file keeps its CR LF line ends.
  LC_ALL=C sed -e '7s/^01/\x1b[/' -e '10s/^02/\x00\x01/' -e '$s/^.*\r$/\x07\x08\r/' \
    "$source_dir/samples/fruits.txt" >"$work/control.txt"
  run --batch "$work/control.txt" "$work/r.txt" --plot "$work/p.svg"
  check "control bytes: exits 0 quietly" "0 " "$status $err"
  xmllint --noout "$work/p.svg" 2>"$work/xmllint"
  check "control bytes: xmllint takes the svg" "0 " "$? $(head -n 3 "$work/xmllint")"
  check "control bytes: the labels are written with question marks" "1 2 1" \
    "$(grep -c '>?\[<' "$work/p.svg") $(grep -c '>??<' "$work/p.svg") $(grep -c '>林<' "$work/p.svg")"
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

# The figure for a paper: a PDF page of 160 x 120 mm whose text reads back,
# the turned axis title included, in the embedded IPA P Gothic.
scenario_figure_pdf_of_160_by_120_mm_with_its_text_extractable_and_its_face_embedded() {
  run --batch fruits.txt "$work/r.txt" --figure "$work/f.pdf"
  check "figure pdf exits 0 quietly" "0 " "$status $err"
  cmp -s "$golden/fruits.report" "$work/r.txt"
  check "report beside the figure is unchanged" 0 $?
  info=$(pdfinfo "$work/f.pdf")
  check "figure pdf has one page" 1 "$(awk '/^Pages:/ {print $2}' <<<"$info")"
  # 160 x 120 mm is 453.5 x 340.2 points.
  check "figure pdf page is 160 x 120 mm" "454 x 340 pts" "$(sed -n 's/^Page size: *//p' <<<"$info")"
  text=$(pdftotext "$work/f.pdf" -)
  for expected in "第 I 次元 (η² = 0.180, 48.3%)" "第 II 次元 (η² = 0.105, 28.3%)" 刺激 被験者 \
      林 蜜 葡 苺 桃 梨 柿 瓜 01 04 06 12 -0.4 0.0 0.4; do
    check "figure pdf text holds $expected" 1 "$(grep -c -F -- "$expected" <<<"$text" | sed 's/^[1-9][0-9]*$/1/')"
  done
  fonts=$(pdffonts "$work/f.pdf" | tail -n +3)
  check "figure pdf fonts are all embedded" "yes" "$(awk '{print $(NF-4)}' <<<"$fonts" | sort -u)"
  check "figure pdf face" "IPAPGothic" "$(awk '{print $1}' <<<"$fonts" | sed 's/^[A-Z]*+//' | sort -u)"
  # No image on the page: the turned title is text.
  if command -v pdfimages >/dev/null; then
    check "figure pdf holds no image" 0 "$(pdfimages -list "$work/f.pdf" | tail -n +3 | wc -l)"
  fi
}

scenario_figure_in_english_as_svg_of_millimetres_with_its_text_as_text() {
  run --batch fruits.txt "$work/r.txt" --figure "$work/f.svg" --lang en --figure-size 84x70mm --title "Fruits"
  check "figure svg exits 0 quietly" "0 " "$status $err"
  check "figure svg size" 'width="84mm" height="70mm"' "$(grep -o 'width="[^"]*" height="[^"]*"' "$work/f.svg" | head -1)"
  # Qt writes a text in runs of one script each.
  for expected in ">Dimension I (<" ">Dimension II (<" ">Stimuli<" ">Subjects<" ">Fruits<" ">林<" ">06<"; do
    check "figure svg holds $expected" 1 "$(grep -c -F -- "$expected" "$work/f.svg" | sed 's/^[1-9][0-9]*$/1/')"
  done
  check "figure svg has no image" 0 "$(grep -c '<image' "$work/f.svg")"
}

scenario_figure_png_is_1890_by_1417_pixels_at_300_dpi_and_630_by_472_at_100() {
  run --batch fruits.txt "$work/r.txt" --figure "$work/f.png"
  check "figure png exits 0 quietly" "0 " "$status $err"
  check "figure png is 1890 x 1417" "0000076200000589" \
    "$(tail -c +17 "$work/f.png" | head -c 8 | od -An -tx1 | tr -d ' \n')"
  run --batch fruits.txt "$work/r.txt" --figure "$work/f100.png" --dpi 100 --subjects points
  check "figure png at 100 dpi exits 0" "0 " "$status $err"
  check "figure png is 630 x 472 at 100 dpi" "00000276000001d8" \
    "$(tail -c +17 "$work/f100.png" | head -c 8 | od -An -tx1 | tr -d ' \n')"
}

# A figure PNG that cannot be written: the file named, exit 1, the report
# complete, nothing left behind.
scenario_a_figure_png_that_cannot_be_written_fails_and_leaves_nothing() {
  run --batch fruits.txt "$work/r.txt" --figure "$work/no/folder/f.png"
  check "missing folder" "1 orvik: 不正なファイル名です. (figure file \"$work/no/folder/f.png\": its folder does not exist)" "$status $err"
  ln -s /dev/full "$work/full.png"
  run --batch fruits.txt "$work/r2.txt" --figure "$work/full.png"
  check "PNG to a full disk" "1 orvik: ディスクがいっぱいです. (figure file \"$work/full.png\": the disk is full)" "$status $err"
  check "a full disk leaves the device a device" "character special file" "$(stat -L -c %F "$work/full.png")"
  cmp -s "$golden/fruits.report" "$work/r2.txt"
  check "report complete beside a figure on a full disk" 0 $?
  check_no_stray_files
}

# The same study gives the same file; a PDF differs only in the creation
# date that Qt writes into it.
scenario_figure_is_the_same_file_for_the_same_study() {
  local format
  for format in png svg pdf; do
    run --batch fruits.txt "$work/r.txt" --figure "$work/a.$format" --dims 2,3
    run --batch fruits.txt "$work/r.txt" --figure "$work/b.$format" --dims 2,3
    cmp -s <(grep -av '^/CreationDate' "$work/a.$format") <(grep -av '^/CreationDate' "$work/b.$format")
    check "figure $format is the same twice" 0 $?
  done
}

# A dimension the study does not keep: exit 1, the dimensions there are
# named, the report complete, no figure written.
scenario_a_figure_of_a_dimension_not_kept_fails_and_names_those_kept() {
  run --batch fruits.txt "$work/r.txt" --figure "$work/f.pdf" --dims 1,8
  check "dimension 8 refused" \
    "1 orvik: 図に描く次元がありません. (figure file \"$work/f.pdf\": dimension 8 was asked for; the study keeps dimensions 1 to 7)" \
    "$status $err"
  cmp -s "$golden/fruits.report" "$work/r.txt"
  check "report complete beside a refused figure" 0 $?
  check "refused figure writes no file" "absent" "$( [[ -e "$work/f.pdf" ]] && echo present || echo absent)"
  run --batch "$data/no_solution_3x3.txt" "$work/none.txt" --figure "$work/none.png"
  check "no dimension kept" \
    "1 orvik: 図に描く次元がありません. (figure file \"$work/none.png\": dimension 1 was asked for; the study keeps no dimension)" \
    "$status $err"
  check_no_stray_files
}

scenario_figure_usage_errors_exit_2_before_anything_is_written() {
  local args
  for args in "--figure -" "--figure f.jpg" "--figure f.pdf --figure-size 10x120mm" "--figure f.png --dpi 20" \
      "--figure f.pdf --dpi 300" "--figure f.pdf --lang fr" "--dpi 300"; do
    # shellcheck disable=SC2086
    run --batch fruits.txt "$work/u.txt" $args
    check "$args: exit 2 with the usage" "2 1" "$status $(grep -c '^Usage: orvik' <<<"$err")"
  done
  check "usage errors write no report" "absent" "$( [[ -e "$work/u.txt" ]] && echo present || echo absent)"
  run --batch fruits.txt "$work/r.txt" --plot "$work/same.pdf" --figure "$work/same.pdf"
  check "figure over the plot refused" 1 "$status"
}

run_scenario "plot export" "$@"
