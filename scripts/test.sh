#!/usr/bin/env bash
# Configures, builds and runs the tests (unit and end-to-end) through the presets of
# CMakePresets.json, then fails on any skip that tests/skips.allowed does not allow.
#   scripts/test.sh [CONFIGURE_PRESET [TEST_PRESET]]
#       default: the preset default and its test preset long; any other configure preset
#       with the test preset of its own name
#   CMAKE_ARGS  extra arguments for the cmake configure step, split on blanks
#   CTEST_ARGS  extra arguments for ctest, split on blanks, for example "-R Number"
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [[ -n ${BUILD_DIR:-} ]]; then
  echo "scripts/test.sh: BUILD_DIR is no longer read: each preset of CMakePresets.json names" \
    "its build directory" >&2
  exit 2
fi
configure_preset=${1:-default}
if (($# >= 2)); then
  test_preset=$2
elif [[ $configure_preset == default ]]; then
  test_preset=long
else
  test_preset=$configure_preset
fi
read -r -a extra <<<"${CMAKE_ARGS:-}"
read -r -a ctest_extra <<<"${CTEST_ARGS:-}"

cd "$root"
cmake --preset "$configure_preset" "${extra[@]}"
cmake --build --preset "$configure_preset" --parallel
results=$(mktemp)
log=$(mktemp)
trap 'rm -f "$results" "$log"' EXIT
status=0
ctest --preset "$test_preset" --parallel "$(nproc)" --output-junit "$results" \
  "${ctest_extra[@]}" | tee "$log" || status=$?
# ctest's first line names the build tree it ran in.
build=$(sed -n '1s/^Test project //p' "$log")
"$root/scripts/check-skips.sh" "$build" "$results" || status=1
exit "$status"
