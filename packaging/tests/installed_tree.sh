#!/usr/bin/env bash
# The kit as installed under PREFIX, by `cmake --install` (the packaging
# tests) or unpacked from the Debian package (.ci/check-package): every file
# in its place, the manual pages gzip, and the installed orvik analysing the
# installed sample study into the golden report, silently; with the window
# programs, it also draws the joint plot as a PNG through the installed
# orvik-window, and when the source tree has the browser session's npm
# packages (web/node_modules), the installed wendro writes a web experiment
# from the one installed copy of its files. Prints a line for each fault and exits 1 on any; prints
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
web=share/paired-comparison-kit/web
with_web=no
if [[ $windows == windows && -d $source_dir/web/node_modules/jspsych ]]; then
  with_web=yes
  expected+=("$web/files.txt" "$web/LICENSES.txt" "$web/index.html" "$web/wendro-web.js" "$web/jspsych/jspsych.js")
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
if [[ $with_web == yes ]]; then
  grep -q "jsPsych" "$prefix/$web/LICENSES.txt" 2>/dev/null || fault "the installed web files lack jsPsych's licence"
  copies=$(find "$prefix" -name jspsych.js | wc -l)
  ((copies == 1)) || fault "jspsych.js is installed $copies times, not once"
  printf 'Apple\nPear\n' >"$scratch/stimuli.txt"
  printf 'stimuli = stimuli.txt\n' >"$scratch/study.txt"
  if ! "$prefix/bin/wendro" --study "$scratch/study.txt" --web "$scratch/web" >"$scratch/out" 2>"$scratch/err"; then
    fault "the installed wendro --web failed: $(cat "$scratch/err")"
  elif [[ ! -s $scratch/web/index.html || ! -s $scratch/web/study.js || ! -s $scratch/web/jspsych/jspsych.js ]]; then
    fault "the installed wendro --web wrote no whole experiment: $(ls -R "$scratch/web")"
  fi
fi
((faults == 0))
