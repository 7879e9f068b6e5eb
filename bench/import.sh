#!/usr/bin/env bash
# Measures what an import costs: quorlith-import on a set of Unix fortune collections, beside
# strfile, which indexes the same text for the fortune program. For each: the median wall
# time of repeated runs (hyperfine, no shell) and the system calls of one run (strace -f -c).
#   bench/import.sh [work directory]     default: a fresh temporary directory, removed at the end
#   FORTUNES  the directory of collections, default /usr/share/games/fortunes (Debian's
#             fortunes and fortune-mod packages): every plain file in it that is not an index
#   RUNS      runs per measurement, default 50
# quorlith-import is measured twice: on the collections as separate files, as a sysop gives
# them, and on their concatenation, the one file strfile reads.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# > 0)); then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/quorlith-import-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
runs=${RUNS:-50}
fortunes=${FORTUNES:-/usr/share/games/fortunes}
strfile=$(command -v strfile || echo /usr/sbin/strfile)
for tool in cmake hyperfine strace "$strfile"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

echo "== Building a release quorlith-import"
{
  cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF
  cmake --build "$work/build" --target quorlith-import
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
import=$(find "$work/build" -name quorlith-import -type f -perm -u+x | head -n 1)

# The collections: plain files only, so the ".u8" links and the ".dat" indexes stay out.
collections=()
while IFS= read -r -d '' file; do
  collections+=("$file")
done < <(find "$fortunes" -maxdepth 1 -type f ! -name '*.dat' ! -name '*.u8' -print0 | sort -z)
((${#collections[@]} > 0)) || { echo "no collections in $fortunes" >&2; exit 1; }
cat "${collections[@]}" >"$work/all"
bytes=$(wc -c <"$work/all")
echo "== ${#collections[@]} collections, $bytes bytes"

out=$work/out
mkdir -p "$out"
declare -A command=(
  [import-files]="$import --force -o $out/files.dat ${collections[*]}"
  [import-one]="$import --force -o $out/one.dat $work/all"
  [strfile]="$strfile -s $work/all $out/all.dat"
)
order=(import-files import-one strfile)

# System calls of one run, the process's start-up included.
declare -A calls
for who in "${order[@]}"; do
  # shellcheck disable=SC2086  # each command is a list of words without blanks inside
  strace -f -c -o "$work/$who.strace" ${command[$who]} >/dev/null 2>&1
  calls[$who]=$(awk '$NF == "total" {print $4}' "$work/$who.strace")
done

echo "== Timing, $runs runs each"
hyperfine -N --warmup 3 --runs "$runs" --export-csv "$work/times.csv" \
  "${command[import-files]}" "${command[import-one]}" "${command[strfile]}" >/dev/null
# One row per command in the order given: command,mean,stddev,median,...
mapfile -t medians < <(awk -F, 'NR > 1 {printf "%.3f\n", $4 * 1000}' "$work/times.csv")

floor=${medians[2]}
echo
echo "| Who | Input | Median ms | System calls | Time / strfile |"
echo "|---|---|---:|---:|---:|"
inputs=("${#collections[@]} files" "1 file" "1 file")
for i in 0 1 2; do
  who=${order[$i]}
  ratio=$(awk -v t="${medians[$i]}" -v f="$floor" 'BEGIN {printf "%.2f", t / f}')
  name=${who%%-*}
  [[ $name == import ]] && name=quorlith-import
  echo "| $name | ${inputs[$i]} | ${medians[$i]} | ${calls[$who]} | $ratio |"
done
echo
echo "System calls of quorlith-import on the ${#collections[@]} files, by name:"
awk 'NR > 2 && $NF != "total" && $NF !~ /^-/ {print $4, $NF}' "$work/import-files.strace" |
  sort -k1,1nr -k2 | awk '{printf "  %-12s %s\n", $2, $1}'
