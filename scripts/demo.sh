#!/usr/bin/env bash
# Sets up, builds the programs, and analyses the bundled sample study (8
# fruits, 12 subjects) without a display: the report, in Shift-JIS with CR LF
# line ends as the kit always writes it, goes to build-release/fruits-report.txt
# and is shown here in UTF-8; the joint plot goes to build-release/fruits-plot.png.
# Only what the demo runs is built (no tests), into build-release/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

# Qt, started for the plot, wants a private runtime folder and says so on
# standard error when there is none (a root shell, a container).
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

bash scripts/setup.sh
bash scripts/build-release.sh orvik wendro
build=build-release
"$build/bin/orvik" --batch samples/fruits.txt "$build/fruits-report.txt" --plot "$build/fruits-plot.png"
echo
echo "Report written to $build/fruits-report.txt (Shift-JIS, CR LF); as UTF-8:"
echo
iconv -f CP932 -t UTF-8 "$build/fruits-report.txt" | tr -d '\r'
echo
echo "The joint plot: $build/fruits-plot.png"
echo "The windows: $build/bin/orvik samples/fruits.txt (the analysis), $build/bin/wendro (the experiment)"
elapsed=$((SECONDS - start))
printf 'Done in %d min %02d s.\n' $((elapsed / 60)) $((elapsed % 60))
