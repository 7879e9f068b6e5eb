#!/usr/bin/env bash
# Builds the program for DOS and runs the end-to-end cases on it under DOSBox, comparing each
# with the host build (tests/dos/dos_cases.py).
#   NATIVE_BUILD  the host build to compare with, default build/ (built if missing)
#   DOS_BUILD     the DOS build directory, default build-dos/
#   DOS_WORK      where the cases run, default DOS_BUILD/cases
# A measuring build beside it (DOS_BUILD-measure) gives the stack's and free store's figures.
# Needs dosbox and faketime; runs headless.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=${NATIVE_BUILD:-$root/build}
dos=${DOS_BUILD:-$root/build-dos}
work=${DOS_WORK:-$dos/cases}

if [[ ! -x $native/quorlith ]]; then
  cmake -S "$root" -B "$native" -DQUORLITH_TESTS=OFF
  cmake --build "$native" --parallel --target quorlith
fi
cmake -S "$root" -B "$dos" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/dos.cmake" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$dos" --parallel
cmake -S "$root" -B "$dos-measure" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/dos.cmake" \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DQUORLITH_DOS_MEASURE=ON
cmake --build "$dos-measure" --parallel --target quorlith
echo "measured, the program: $(stat -c %s "$dos/quorlith.exe") bytes"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
python3 "$root/tests/dos/dos_cases.py" "$native/quorlith" "$dos" "$work" "$dos-measure"
