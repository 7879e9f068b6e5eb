#!/usr/bin/env bash
# Builds the Debian package of the programs, their manual pages and the example board with
# cpack, for the architecture of this machine, and checks it with lintian: no error and no
# warning may remain.
#   BUILD_DIR   build directory, default build-package/ at the repository root
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build-package}

generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF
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
lintian --fail-on error,warning "$package"
echo "$package passes lintian"
