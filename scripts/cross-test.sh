#!/usr/bin/env bash
# Cross-builds for one target and runs the whole test suite under its emulator: wine for
# Windows, qemu-user for Linux on ARM. The toolchain files in cmake/toolchains/ name the
# compilers and the emulator; this script gives the emulator what it needs to start and
# stop cleanly, and puts every emulated step under a time limit so that a hang fails fast.
#   scripts/cross-test.sh TARGET   TARGET: x86_64-w64-mingw32, aarch64-linux-gnu,
#                                          arm-linux-gnueabihf or arm-linux-gnueabi (ARMv6)
#                  each the name of a configure and a test preset (CMakePresets.json), whose
#                  build directory is build-TARGET/ at the repository root
#   CMAKE_ARGS     extra arguments for the cmake configure step, split on blanks
#   NATIVE_BUILD   a native build directory: the emulated programs' files, console output and
#                  exit status under frozen clocks must then be the same bytes as the native
#                  ones' (every run mode of several boards at several clocks, and the
#                  kit's tools, on every target)
#   STEP_TIMEOUT   seconds each emulated step may take, default 900
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?usage: scripts/cross-test.sh TARGET}
toolchain=$root/cmake/toolchains/$target.cmake
if [[ ! -f $toolchain ]]; then
  echo "no toolchain file for $target (cmake/toolchains/$target.cmake)" >&2
  exit 2
fi
if [[ -n ${BUILD_DIR:-} ]]; then
  echo "scripts/cross-test.sh: BUILD_DIR is no longer read: the preset $target names its" \
    "build directory" >&2
  exit 2
fi
build=$root/build-$target
# A relative native build is the caller's: the steps below run in other directories.
if [[ -n ${NATIVE_BUILD:-} ]]; then
  NATIVE_BUILD=$(realpath -m "$NATIVE_BUILD")
fi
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
# scripts/wine-run.sh notes here each run it had to start again, for the report at the end.
export QUORLITH_WINE_RESTARTS=$work/wine-restarts
cleanup() {
  if [[ -s $QUORLITH_WINE_RESTARTS ]]; then
    echo "wine could not start a process $(wc -l <"$QUORLITH_WINE_RESTARTS") time(s);" \
      "each run was started again:"
    cat "$QUORLITH_WINE_RESTARTS"
  fi
  rm -rf "$work"
  if [[ -n $exe ]]; then
    wineserver -k 2>/dev/null || true
  fi
}
trap cleanup EXIT

cd "$root"
cmake --preset "$target" "${extra[@]}"
# The build runs the test binary under the emulator to list its tests.
timeout "$step_timeout" cmake --build --preset "$target" --parallel

# Boards for the comparison of a Linux target with the native build: the example, a large
# one, and failing ones (a count past the last entry, no banner template, no fortune file).
make_boards() {
  local boards=$1
  mkdir -p "$boards"
  cp -R "$root/examples/bbs" "$boards/example"
  rm -f "$boards/example/.gitattributes"

  mkdir -p "$boards/large"
  cp "$boards/example/vpq.txt" "$boards/example/info.bbs" "$boards/large/"
  local long
  long=$(printf '%0.s=+' {1..600})
  {
    printf '3000\r\n'
    for ((i = 1; i <= 3000; i++)); do
      printf '*\r\n#%d\r\nEntry %d of the large board, line one.\r\n' "$i" "$i"
      if ((i % 7 == 0)); then printf '%s\r\n' "$long"; fi
      if ((i % 11 == 0)); then printf '|04pipe \033[1;31mansi\033[0m\tand a tab\r\n\r\n'; fi
    done
    printf '*\r\n'
  } >"$boards/large/fortunes.dat"

  cp -R "$boards/example" "$boards/count-past-end"
  printf '50\r\n*\r\n#1\r\nOnly one entry.\r\n*\r\n' >"$boards/count-past-end/fortunes.dat"
  cp -R "$boards/example" "$boards/no-template"
  rm "$boards/no-template/info.bbs"
  cp -R "$boards/example" "$boards/no-fortunes"
  rm "$boards/no-fortunes/fortunes.dat"

  # Unix fortune files for the import.
  mkdir -p "$boards/collection"
  {
    printf 'A stitch in time saves nine.\n%%\n'
    printf 'Many hands make light work, and many more make a committee that %s\n%%\n' \
      "meets on Tuesdays and never decides anything at all before the coffee runs out."
    printf '\tIndented\twith tabs\n\n\nand blank lines.\n%%\n%%\n'
    printf 'Latin-1 \351 and a CR\r in the middle\n%%\n'
  } >"$boards/collection/proverbs"
}

# One case of the comparison: a copy of the board `board` for each side, the program run in
# it under the frozen clock `clock`. What it printed and its exit status are kept beside the
# copy, so the final diff compares them with every file the run left.
#   compare_case NAME BOARD CLOCK PROGRAM [ARGUMENT...]
compare_case() {
  local name=$1 board=$2 clock=$3 program=$4
  shift 4
  local side dir status runner
  for side in native emulated; do
    dir=$work/$side/$name
    mkdir -p "$dir"
    cp -R "$board/." "$dir"
    if [[ $side == native ]]; then
      runner=("$NATIVE_BUILD/$program")
    else
      runner=("${emulator[@]}" "$build/$program$exe")
    fi
    status=0
    (cd "$dir" && TZ=UTC timeout "$step_timeout" faketime -f "$clock" "${runner[@]}" "$@" \
      >"$dir.stdout" 2>"$dir.console" </dev/null) || status=$?
    echo "$status" >"$dir.status"
  done
}

# A board as `compare_case` takes it, with the run mode `mode` on line 1 of vpq.txt.
with_run_mode() {
  local board=$1 mode=$2 copy=$3
  rm -rf "$copy"
  cp -R "$board" "$copy"
  { printf '%s\r\n' "$mode"; tail -n +2 "$board/vpq.txt"; } >"$copy/vpq.txt"
}

if [[ -n ${NATIVE_BUILD:-} ]]; then
  # The emulator as the toolchain file set it, a CMake list.
  emulator=()
  read -r -a emulator < <(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[^=]*=//p' \
    "$build/CMakeCache.txt" | tr ';' ' ') || true
  mkdir -p "$work/native" "$work/emulated"
  echo "== every run mode of five boards at four moments, and the kit: $target against" \
    "the native programs"
  boards=$work/boards
  make_boards "$boards"
  # Midnight (tick 0, every draw gives entry 1), tick 1000, noon and the day's last tick.
  clocks=('2026-12-22 00:00:00' "$frozen_time" '2026-12-22 12:00:00' '2026-12-22 23:59:59.99')
  cases=0
  for board in example large count-past-end no-template no-fortunes; do
    # Every run mode and a refused one on each side, held to the board's table by
    # tests/board/display_file_lists_test.cpp.
    for mode in 1 2 3 4 5 6 0 7; do
      with_run_mode "$boards/$board" "$mode" "$work/board"
      for ((c = 0; c < ${#clocks[@]}; c++)); do
        compare_case "run-$board-mode$mode-clock$c" "$work/board" "${clocks[c]}" quorlith
        cases=$((cases + 1))
      done
    done
    # -q: the check's notice that it runs as root belongs to the host (CI's native side runs
    # as root, wine has no root), so it is left out of the comparison with the no-findings line.
    for at in 00:00:00 00:00:54 12:00:00 23:59:59; do
      compare_case "check-$board-at$at" "$boards/$board" "$frozen_time" quorlith-check -q \
        --at "$at"
      cases=$((cases + 1))
    done
    compare_case "check-$board" "$boards/$board" "$frozen_time" quorlith-check -q
    cases=$((cases + 1))
  done
  for options in "" "--width 40 --lines 3" "--rot13" "--force -o fortunes.dat"; do
    read -r -a words <<<"$options"
    compare_case "import-${options// /}" "$boards/collection" "$frozen_time" quorlith-import \
      "${words[@]}" proverbs
    cases=$((cases + 1))
  done
  compare_case import-missing "$boards/collection" "$frozen_time" quorlith-import missing
  compare_case import-stdin "$boards/collection" "$frozen_time" quorlith-import -
  cases=$((cases + 2))
  # The display files of a native run, shown as a caller sees them: the show without a FILE
  # takes every display file of the board's table that exists, in the order of run mode 1.
  for board in example large; do
    (cd "$boards/$board" && TZ=UTC faketime -f "$frozen_time" "$NATIVE_BUILD/quorlith" \
      >/dev/null 2>&1)
    for options in "--no-clear" "--width 40"; do
      read -r -a words <<<"$options"
      compare_case "show-$board-${options// /}" "$boards/$board" "$frozen_time" \
        quorlith-show "${words[@]}"
      cases=$((cases + 1))
    done
  done
  compare_case show-missing "$boards/example" "$frozen_time" quorlith-show no-such-screen
  cases=$((cases + 1))
  echo "$cases cases run on each side"
  # Runs on Windows take turns without the POSIX screens' lock file (docs/man/quorlith.1,
  # CONCURRENCY AND SAFETY), so a native run's quorlith.lck has no counterpart there.
  only_posix=()
  if [[ $target == *mingw* ]]; then
    only_posix=(-x quorlith.lck)
  fi
  diff -r "${only_posix[@]}" "$work/native" "$work/emulated"
  echo "same bytes in every file, console line and exit status"
fi

# The whole suite. The tests that start the built programs put the emulator in front of
# each (under wine the test binary runs in wine and starts the .exe programs itself), so no
# binfmt_misc is needed; what a target cannot do is skipped by the test, with the reason.
results=$work/results.xml
status=0
timeout "$step_timeout" ctest --preset "$target" --parallel "$(nproc)" \
  --output-junit "$results" || status=$?
"$root/scripts/check-skips.sh" "$build" "$results" || status=1
if ((status != 0)); then
  exit "$status"
fi

# The read-only attribute under wine is the Unix mode bits, which root passes: the tests of
# it run once more as an unprivileged account.
if [[ -n $exe ]]; then
  "$root/scripts/wine-unprivileged.sh" "$build"
fi
