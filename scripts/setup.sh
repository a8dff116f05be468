#!/usr/bin/env bash
# Installs the Debian packages the kit builds and tests with (only those that
# are missing), a comma-decimal locale for the locale tests, and the pinned
# npm packages of the browser session (npm ci in web/).
#   bash scripts/setup.sh          # the build and every test
#   bash scripts/setup.sh fuzz     # the same, and clang with libFuzzer for scripts/fuzz.sh
#   bash scripts/setup.sh package  # the same, and what scripts/package.sh runs
set -euo pipefail

# qt6-translations-l10n: Qt's own dialogs in Japanese; libpng-dev: the
# figure's PNG writer; man-db and desktop-file-utils check the manual pages
# and the desktop entries.
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-svg-dev libgl-dev libpng-dev fonts-ipafont-gothic qt6-translations-l10n
  poppler-utils man-db desktop-file-utils
  locales time chromium
)
# Node.js builds and tests the browser session: Debian's nodejs (18 in
# Debian 12, enough: node --test and the ES modules) and npm, unless a node
# and an npm are there already (from another source).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  packages+=(nodejs npm)
fi
case ${1:-} in
  fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
  # dpkg-shlibdeps, and file, with which CPack finds the binaries to give it;
  # lintian, which checks the package.
  package) packages+=(dpkg-dev file lintian) ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "note: no de_DE.UTF-8 locale; its tests will be skipped"
fi

# jsPsych and its plugins as web/package-lock.json pins them; nothing is
# fetched when a page runs.
(cd web && npm ci --no-audit --no-fund --loglevel=error)
