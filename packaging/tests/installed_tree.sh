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

doc=share/doc/paired-comparison-kit
expected=(bin/orvik share/man/man1/orvik.1.gz
  $doc/README.md $doc/docs/researcher-guide.md $doc/docs/architecture.md $doc/docs/figure-fruits.png
  $doc/copyright $doc/changelog.Debian.gz share/lintian/overrides/paired-comparison-kit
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

# Every link of the shipped documents to a file of their own (not a web
# address, not an anchor) finds that file in the installed tree.
for document in $doc/README.md $doc/docs/researcher-guide.md; do
  [[ -s $prefix/$document ]] || continue
  while IFS= read -r target; do
    target=${target%%#*}
    [[ -z $target || $target == *://* || $target == mailto:* ]] && continue
    [[ -e $(dirname "$prefix/$document")/$target ]] || fault "$document links to $target, which is not installed"
  done < <(grep -oE '\]\([^) ]+\)' "$prefix/$document" | sed -E 's/^\]\((.*)\)$/\1/')
done
# The copyright file in Debian's machine-readable form, with the licence.
if [[ -s $prefix/$doc/copyright ]]; then
  head -n 1 "$prefix/$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
    fault "$doc/copyright is not in the machine-readable format"
  grep -q '^License: Expat$' "$prefix/$doc/copyright" || fault "$doc/copyright names no Expat (MIT) licence"
fi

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
