#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while, all at once.
#   scripts/fuzz.sh [seconds] [target...]     default 30 seconds; targets: number read_line program show check import
# It builds in the preset fuzz (CMakePresets.json), whose build directory is build-fuzz/.
# Each target starts from its committed seeds in fuzz/corpus/<target>/ and keeps what it
# learns in build-fuzz/corpus/<target>/, so the committed corpus stays small. An input that
# breaks an invariant, crashes, hangs or runs out of memory is written to
# build-fuzz/findings/<target>/ and the script fails.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-30}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(number read_line program show check import)
fi

# Inputs large enough for the longest text line and a few read blocks of every file.
declare -A max_len=([number]=4096 [read_line]=8192 [program]=16384 [show]=4096 [check]=16384 [import]=16384)

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel --target "${targets[@]/#/quorlith_fuzz_}"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target" "$build/logs"
  # A hang is a run that takes over ten seconds; 512 MB is far above what a run needs.
  "$build/quorlith_fuzz_$target" "$build/corpus/$target" "$root/fuzz/corpus/$target" \
    -dict="$root/fuzz/$target.dict" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
    -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=256 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    result=clean
  else
    result=FAILED
    status=1
  fi
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$build/logs/$target.log")
  findings=$(find "$build/findings/$target" -type f | wc -l)
  echo "$target: $result, $runs runs in ${seconds} s, $findings findings (log: $build/logs/$target.log)"
done
exit "$status"
