#!/usr/bin/env bash
# Builds the Debian packages of the programs, their manual pages and the example board with
# cpack, checks each with lintian and its pedantic tags (no error and no warning may remain),
# and prints what it made: each package's name, size and Depends, read from the package.
# Without a target the package is for this machine's architecture; with one it is
# cross-built with that target's toolchain file (cmake/toolchains/TARGET.cmake):
# aarch64-linux-gnu gives the arm64 package, arm-linux-gnueabi the armhf and the armel
# package, from one build whose programs run on ARMv6 as well as ARMv7 and ARMv8.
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
for tool in lintian dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    # Without dpkg-shlibdeps a package could not say which libraries it really needs.
    echo "$tool is not installed (apt-get install lintian dpkg-dev): no package is made" >&2
    exit 1
  fi
done
build=${BUILD_DIR:-$root/build-package${target:+-$target}}

generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DQUORLITH_TESTS=OFF
cmake --build "$build" --parallel
rm -f "$build"/quorlith_*.deb
read -r -a architectures <"$build/package-architectures" || true
if ((${#architectures[@]} == 0)); then
  (cd "$build" && cpack -G DEB)
else
  for architecture in "${architectures[@]}"; do
    (cd "$build" && cpack -G DEB -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE="$architecture")
  done
fi
for package in "$build"/quorlith_*.deb; do
  dpkg-deb --contents "$package"
  lintian --pedantic --fail-on error,warning,pedantic "$package"
done
# What the README's reader downloads: the figures come from the packages themselves.
for package in "$build"/quorlith_*.deb; do
  depends=$(dpkg-deb --field "$package" Depends)
  printf '%s: %s bytes, installed %s KiB, Depends: %s; passes lintian\n' \
    "$(basename "$package")" "$(stat -c %s "$package")" \
    "$(dpkg-deb --field "$package" Installed-Size)" "${depends:-nothing}"
done
