#!/usr/bin/env bash
# The kit as installed software: the manual pages against the programs'
# --help, their rendering by man, the desktop entries by
# desktop-file-validate, and what `cmake --install` puts where. A scenario
# whose tool is missing here is skipped.
#
# packaging_test.sh SCENARIO BUILD_DIR PACKAGING_DIR ORVIK WENDRO|none
# packaging_test.sh [--list]
set -u
source "$(dirname "$0")/../../testing/checks.sh"

setup() {  # build folder, packaging source folder, orvik, wendro or "none"
  build=$1
  packaging=$2
  programs=(orvik)
  declare -gA program_file=([orvik]=$(realpath "$3"))
  if [[ $4 != none ]]; then
    programs+=(wendro)
    program_file[wendro]=$(realpath "$4")
  fi
}

# The options a text names, one a line, sorted: words starting with one or
# two dashes that do not follow a letter, digit or dash ("Shift-JIS" is none).
options_in() {
  grep -oE -- '(^|[^A-Za-z0-9-])--?[a-z][a-z0-9-]*' | sed -E 's/^[^-]*//' | sort -u
}

# The options a manual page documents: those on the tag lines of its tagged
# paragraphs (the line after each .TP), with roff's \- read as -.
documented_options() {  # page source
  awk 'tag { print; tag = 0 } /^\.TP/ { tag = 1 }' "$1" | sed 's/\\-/-/g' | options_in
}

scenario_manual_pages_document_every_option_of_help_and_no_other() {
  local program listed documented option
  for program in "${programs[@]}"; do
    listed=$("${program_file[$program]}" --help | options_in)
    documented=$(documented_options "$build/packaging/man/$program.1")
    check "$program --help lists options" yes "$([[ -n $listed ]] && echo yes || echo no)"
    for option in $listed; do
      grep -qxF -- "$option" <<<"$documented" ||
        check "$program --help lists $option, which $program(1) does not document: add a tagged paragraph (.TP) for $option under OPTIONS in packaging/man/$program.1.in" \
          documented missing
    done
    for option in $documented; do
      grep -qxF -- "$option" <<<"$listed" ||
        check "$program(1) documents $option, which $program --help does not list: take it out of packaging/man/$program.1.in or add it to $program's usage text ($program/command_line.cpp)" \
          listed missing
    done
    check "$program(1) documents exactly the options of $program --help" "$listed" "$documented"
  done
}

scenario_manual_pages_render_without_warnings() {
  if ! command -v man >/dev/null; then
    skip "manual pages" "man is not installed (Debian: man-db)"
    return
  fi
  local program warnings sections
  for program in "${programs[@]}"; do
    # The C locale, as a bare system has it: any character that needs more is
    # a warning too.
    warnings=$(env -i PATH="$PATH" MANWIDTH=80 man --warnings -l "$build/packaging/man/$program.1.gz" 2>&1 >"$work/$program.txt")
    check "man renders $program(1) without warnings" "" "$warnings"
    sections=$(grep -E '^[A-Z][A-Z ]+$' "$work/$program.txt" | tr '\n' ',')
    check "$program(1) has the sections of a manual page" \
      "NAME,SYNOPSIS,DESCRIPTION,OPTIONS,EXIT STATUS,ENVIRONMENT,FILES,EXAMPLES,SEE ALSO," "$sections"
    check "$program(1) fits 80 columns" "" "$(awk 'length > 80' "$work/$program.txt")"
  done
}

scenario_desktop_entries_validate() {
  if [[ ${programs[*]} != *wendro* ]]; then
    skip "desktop entries" "the window programs are not built (KIT_BUILD_GUI=OFF)"
    return
  fi
  if ! command -v desktop-file-validate >/dev/null; then
    skip "desktop entries" "desktop-file-validate is not installed (Debian: desktop-file-utils)"
    return
  fi
  local program output status
  for program in orvik wendro; do
    # Hints left out: both main categories are asked for, of which the
    # validator hints that the menu may list the program twice.
    output=$(desktop-file-validate --no-hints "$packaging/$program.desktop" 2>&1)
    status=$?
    check "$program.desktop validates" "0 " "$status $output"
    check "$program.desktop starts $program with its icon" "Exec=$program Icon=$program" \
      "$(grep -E '^(Exec|Icon)=' "$packaging/$program.desktop" | tr '\n' ' ' | sed 's/ $//')"
    check "$program.desktop has English and Japanese names and comments" "Comment= Comment[ja]= Name= Name[ja]=" \
      "$(grep -oE '^(Name|Comment)(\[ja\])?=' "$packaging/$program.desktop" | sort | tr '\n' ' ' | sed 's/ $//')"
  done
}

scenario_install_puts_programs_pages_entries_documents_and_sample_in_place() {
  local prefix=$work/prefix windows=no-windows
  cmake --install "$build" --prefix "$prefix" >/dev/null || { check "cmake --install succeeds" 0 1; return; }
  [[ ${programs[*]} == *wendro* ]] && windows=windows
  check "the installed tree (packaging/tests/installed_tree.sh)" "" \
    "$(bash "$packaging/tests/installed_tree.sh" "$prefix" "$packaging/.." "$windows")"
}

run_scenario "packaging" "$@"
