#!/usr/bin/env bash
# Builds the four programs and what their install needs (the manual pages), and runs
# quorlith once on a fresh copy of examples/bbs in run/ at the repository root, then shows
# what it said and which display files it wrote.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath -m "${BUILD_DIR:-$root/build}")

# A build directory of one's own is kept as it is; build/ is the preset default's.
if [[ ! -f $build/CMakeCache.txt ]]; then
  if [[ -n ${BUILD_DIR:-} ]]; then
    (cd "$root" && cmake --preset default -B "$build")
  else
    (cd "$root" && cmake --preset default)
  fi
fi
# The programs and the compressed manual pages and changelog, which is all that
# `cmake --install "$build"` takes from the build tree.
cmake --build "$build" --target quorlith quorlith-check quorlith-import quorlith-show \
  quorlith_documents

run=$root/run
rm -rf "$run"
cp -R "$root/examples/bbs" "$run"
rm -f "$run/.gitattributes"
console=$(mktemp)
stdout=$(mktemp)
trap 'rm -f "$console" "$stdout"' EXIT

echo "== quorlith in $run"
status=0
(cd "$run" && "$build/quorlith" >"$stdout" 2>"$console") || status=$?
cat "$console"
# The program ends an error report without a line break.
if [[ -s $console && -n $(tail -c 1 "$console") ]]; then
  echo
fi
if [[ -s $stdout ]]; then
  echo "== standard output (expected to be empty)"
  cat "$stdout"
fi
echo "== exit status $status"

echo "== files written"
# The board's display files in the order of run mode 1, held to its table by
# tests/board/display_file_lists_test.cpp.
wrote=0
for name in cookie.ans cookie.asc banner.txt ren.asc; do
  if [[ -e $run/$name ]]; then
    printf '%8d bytes  %s\n' "$(stat -c %s "$run/$name")" "$name"
    wrote=1
  fi
done
if ((wrote == 0)); then
  echo "(none)"
fi
exit "$status"
