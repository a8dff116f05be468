#!/usr/bin/env bash
# The kit as installed under PREFIX, by `cmake --install` (the packaging
# tests) or unpacked from the Debian package (.ci/check-package): every file
# in its place, the manual pages gzip, and the installed orvik analysing the
# installed sample study into the golden report, silently; with the window
# programs, it also draws the joint plot as a PNG through the installed
# orvik-window. Prints a line for each fault and exits 1 on any; prints
# nothing and exits 0 when all is well.
#
# installed_tree.sh PREFIX SOURCE_DIR windows|no-windows
set -u
prefix=$1 source_dir=$2 windows=$3
faults=0
fault() {
  echo "$*"
  faults=$((faults + 1))
}

expected=(bin/orvik share/man/man1/orvik.1.gz
  share/doc/paired-comparison-kit/README.md share/doc/paired-comparison-kit/docs/researcher-guide.md
  share/paired-comparison-kit/samples/fruits.txt)
if [[ $windows == windows ]]; then
  expected+=(bin/wendro libexec/orvik-window share/man/man1/wendro.1.gz
    share/applications/orvik.desktop share/applications/wendro.desktop
    share/icons/hicolor/scalable/apps/orvik.svg share/icons/hicolor/scalable/apps/wendro.svg)
fi
for file in "${expected[@]}"; do
  if [[ ! -s $prefix/$file ]]; then
    fault "not installed: $file"
  elif [[ $file == *.gz ]] && ! gzip -t "$prefix/$file" 2>/dev/null; then
    fault "not gzip: $file"
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
plot=()
if [[ $windows == windows ]]; then plot=(--plot "$scratch/plot.png"); fi
# The report names its input as given on its first line: run beside it, as
# the golden report was made.
(cd "$prefix/share/paired-comparison-kit/samples" && "$prefix/bin/orvik" --batch fruits.txt - "${plot[@]}") \
  >"$scratch/report" 2>"$scratch/err"
status=$?
((status == 0)) || fault "the installed orvik failed with exit status $status: $(cat "$scratch/err")"
[[ $status != 0 || ! -s $scratch/err ]] || fault "the installed orvik wrote to standard error: $(cat "$scratch/err")"
cmp -s "$source_dir/analysis/tests/golden/fruits.report" "$scratch/report" ||
  fault "the installed orvik's report of the sample differs from analysis/tests/golden/fruits.report"
if [[ $windows == windows ]] &&
  [[ $(head -c 8 "$scratch/plot.png" 2>/dev/null | od -An -tx1 | tr -d ' \n') != 89504e470d0a1a0a ]]; then
  fault "the installed orvik-window drew no PNG plot"
fi
((faults == 0))
