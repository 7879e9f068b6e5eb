#!/usr/bin/env bash
# Cross-builds for one target and runs the whole test suite under its emulator: wine for
# Windows, qemu-user for Linux on ARM. The toolchain files in cmake/toolchains/ name the
# compilers and the emulator; this script gives the emulator what it needs to start and
# stop cleanly, and puts every emulated step under a time limit so that a hang fails fast.
#   scripts/cross-test.sh TARGET   TARGET: x86_64-w64-mingw32, aarch64-linux-gnu,
#                                          arm-linux-gnueabihf or arm-linux-gnueabi (ARMv6)
#   BUILD_DIR      build directory, default build-TARGET/ at the repository root
#   CMAKE_ARGS     extra arguments for the cmake configure step, split on blanks
#   NATIVE_BUILD   a native build directory: the emulated program's display files and console
#                  output under a frozen clock must then be the same bytes as the native one's
#   STEP_TIMEOUT   seconds each emulated step may take, default 900
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: scripts/cross-test.sh TARGET}
toolchain=$root/cmake/toolchains/$target.cmake
if [[ ! -f $toolchain ]]; then
  echo "no toolchain file for $target (cmake/toolchains/$target.cmake)" >&2
  exit 2
fi
build=$(realpath -m "${BUILD_DIR:-$root/build-$target}")
read -r -a extra <<<"${CMAKE_ARGS:-}"
step_timeout=${STEP_TIMEOUT:-900}
# A frozen time of day that picks a known entry, in a fixed time zone.
frozen_time='2026-12-22 00:00:54.95'

case $target in
  x86_64-w64-mingw32)
    exe=.exe
    # wine keeps its prefix in the build tree, so nothing outside it is touched. Its server
    # is started here, outside any frozen clock, and kept running for the whole run: a server
    # that a program under faketime starts never sees time pass, never exits and holds the
    # test's pipes open.
    export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -k 2>/dev/null || true  # one left by an interrupted run on this prefix
    wineserver -p
    timeout "$step_timeout" wineboot --init >/dev/null 2>&1
    ;;
  *)
    exe=
    ;;
esac

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  if [[ -n $exe ]]; then
    wineserver -k 2>/dev/null || true
  fi
}
trap cleanup EXIT

generator=()
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "${extra[@]}"
# The build runs the test binary under the emulator to list its tests.
timeout "$step_timeout" cmake --build "$build" --parallel

if [[ -n ${NATIVE_BUILD:-} ]]; then
  echo "== the example board under a frozen clock: $target against the native program"
  # The emulator as the toolchain file set it, a CMake list.
  emulator=()
  read -r -a emulator < <(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[^=]*=//p' \
    "$build/CMakeCache.txt" | tr ';' ' ') || true
  for side in native emulated; do
    cp -R "$root/examples/bbs" "$work/$side"
    rm -f "$work/$side/.gitattributes"
  done
  (cd "$work/native" && TZ=UTC faketime -f "$frozen_time" "$NATIVE_BUILD/quorlith" \
    >stdout 2>console)
  (cd "$work/emulated" && TZ=UTC timeout "$step_timeout" faketime -f "$frozen_time" \
    "${emulator[@]}" "$build/quorlith$exe" >stdout 2>console)
  diff -r "$work/native" "$work/emulated"
  echo "same bytes in every file"
fi

# The whole suite. The tests that start the built programs put the emulator in front of
# each (under wine the test binary runs in wine and starts the .exe programs itself), so no
# binfmt_misc is needed; what a target cannot do is skipped by the test, with the reason.
timeout "$step_timeout" ctest --test-dir "$build" --output-on-failure --timeout 300 \
  --parallel "$(nproc)"
