#!/usr/bin/env bash
# Builds the Debian package of the kit, paired-comparison-kit_VERSION_ARCH.deb,
# in the top folder of the checkout, from the programs built into
# build-release/ (scripts/build-release.sh) and installed under /usr by CPack.
# Its dependencies on shared libraries come from the binaries
# (dpkg-shlibdeps). Install it with
#   apt install ./paired-comparison-kit_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package
bash scripts/build-release.sh
build=build-release
rm -rf "$build/package"
if ! cpack --config "$build/CPackConfig.cmake" -B "$build/package" >"$build/cpack.log" 2>&1; then
  echo "cpack failed; the end of $build/cpack.log:" >&2
  tail -n 40 "$build/cpack.log" >&2
  exit 1
fi
rm -f paired-comparison-kit_*.deb
mv "$build"/package/paired-comparison-kit_*.deb .
package=$(ls paired-comparison-kit_*.deb)
echo "$package: $(du -k "$package" | cut -f1) KB"
dpkg-deb -f "$package" Depends | sed 's/^/Depends: /'
