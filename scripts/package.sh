#!/usr/bin/env bash
# Builds the Debian package of the programs, their manual pages and the example board with
# cpack, and checks it with lintian and its pedantic tags: no error and no warning may
# remain. Without a target the package is for this machine's architecture; with one it is
# cross-built with that target's toolchain file (cmake/toolchains/TARGET.cmake):
# aarch64-linux-gnu gives the arm64 package, arm-linux-gnueabi the armhf one (its programs
# run on ARMv6 as well as ARMv7 and ARMv8).
#   scripts/package.sh [TARGET]
#   BUILD_DIR   build directory, default build-package/ (build-package-TARGET/ for a target)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:-}
toolchain=()
if [[ -n $target ]]; then
  if [[ ! -f $root/cmake/toolchains/$target.cmake ]]; then
    echo "no toolchain file for $target (cmake/toolchains/$target.cmake)" >&2
    exit 2
  fi
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$target.cmake")
fi
build=${BUILD_DIR:-$root/build-package${target:+-$target}}

generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DQUORLITH_TESTS=OFF
cmake --build "$build" --parallel
rm -f "$build"/quorlith_*.deb
(cd "$build" && cpack -G DEB)
package=$(ls "$build"/quorlith_*.deb)
dpkg-deb --info "$package"
dpkg-deb --contents "$package"
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (apt-get install lintian): the package is not checked" >&2
  exit 1
fi
lintian --pedantic --fail-on error,warning,pedantic "$package"
echo "$package passes lintian"
