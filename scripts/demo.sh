#!/usr/bin/env bash
# Sets up, builds, and analyses the bundled sample study (8 fruits, 12 subjects)
# without a display. The report is written in Shift-JIS with CR LF line ends, as
# the kit always writes it, to build/fruits-report.txt, and shown here in UTF-8.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/bin/orvik --batch samples/fruits.txt build/fruits-report.txt
echo
echo "Report written to build/fruits-report.txt (Shift-JIS, CR LF); as UTF-8:"
echo
iconv -f CP932 -t UTF-8 build/fruits-report.txt | tr -d '\r'
