#!/usr/bin/env bash
# Static analysis: clang-format with .clang-format over every C++ file of the tree, no
# "#include" that climbs out of a folder with "..", clang-tidy with the checks of .clang-tidy
# over the program's sources, its tests and its fuzz targets (the DOS-only ones in a DOS build),
# and cppcheck over the program's sources. Builds in the preset lint (build-lint/) and in
# build-lint-dos/. Exits non-zero on any finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-lint
cd "$root"

mapfile -t cxx_files < <(git ls-files '*.cpp' '*.h')
echo "clang-format: ${#cxx_files[@]} files"
if ! clang-format --dry-run --Werror "${cxx_files[@]}"; then
  echo "clang-format would change the files above: run clang-format -i on them" >&2
  exit 1
fi

# A header is named from the include root of its layer ("runtime/number.h"), never by a path
# that climbs: "../program/locations.h" beside a source would reach a layer above its own.
if git grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\.' -- \
  '*.cpp' '*.h' '*.c'; then
  echo "an #include above climbs with ..: name the header from its layer's include root" >&2
  exit 1
fi

cmake --preset lint >/dev/null
cmake --build --preset lint >/dev/null  # generated headers exist before analysis

# in_database BUILD SOURCE: whether the compile database of BUILD has an entry for SOURCE.
in_database() {
  grep -qF "\"file\": \"$root/$2\"" "$1/compile_commands.json"
}

# tidy BUILD WHAT SOURCE...: clang-tidy over the sources with the flags of BUILD; a finding
# ends the lint.
tidy() {
  local tidy_build=$1 what=$2
  shift 2
  echo "clang-tidy, $what: $# files"
  printf '%s\n' "$@" |
    xargs -P "$(nproc)" -n 1 clang-tidy -p "$tidy_build" --quiet 2>/dev/null |
    tee "$tidy_build/clang-tidy.log"
  if grep -qE '(warning|error):' "$tidy_build/clang-tidy.log"; then
    echo "clang-tidy found problems in the $what" >&2
    exit 1
  fi
}

# Only what this host builds: the other operating system's platform files and tests have no
# entry in the compile database, and their system headers are not here.
# The layering and compile probes are not analysed: most of them are meant not to compile.
mapfile -t sources < <(git ls-files 'src/*.cpp' 'tests/*.cpp' 'fuzz/*.cpp' ':!tests/layering' \
  ':!tests/compile_probes' | while read -r source; do
  if in_database "$build" "$source"; then
    echo "$source"
  fi
done)
tidy "$build" "host build's sources" "${sources[@]}"

# The DOS-only sources are in the DOS build's compile database alone, so they are analysed
# there, with the DOS compiler's flags (build-lint-dos/).
dos_build=$root/build-lint-dos
cmake -S "$root" -B "$dos_build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/dos.cmake" \
  >/dev/null
cmake --build "$dos_build" --parallel >/dev/null
mapfile -t dos_sources < <(git ls-files 'src/*.cpp' 'tests/*.cpp' | while read -r source; do
  if in_database "$dos_build" "$source" && ! in_database "$build" "$source"; then
    echo "$source"
  fi
done)
tidy "$dos_build" "DOS build's own sources" "${dos_sources[@]}"

echo "cppcheck"
cppcheck --enable=warning,performance,portability --std=c++20 --error-exitcode=1 \
  --inline-suppr --quiet -I src src
echo "static analysis clean"
