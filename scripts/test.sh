#!/usr/bin/env bash
# Configures, builds and runs every test (unit and end-to-end) with ctest.
#   BUILD_DIR   build directory, default build/ at the repository root
#   CMAKE_ARGS  extra arguments for the cmake configure step, split on blanks,
#               for example "-DQUORLITH_SANITIZE=ON" or "-DCMAKE_COMPILE_WARNING_AS_ERROR=ON"
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
read -r -a extra <<<"${CMAKE_ARGS:-}"

generator=()
# A build directory keeps the generator it was first made with.
if [[ ! -f $build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
# The tests labelled long run too (README.md, Testing); a plain `ctest` in a build configured
# without them is the quick loop, a few seconds a test at most.
cmake -S "$root" -B "$build" "${generator[@]}" -DQUORLITH_LONG_TESTS=ON "${extra[@]}"
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
