#!/usr/bin/env bash
# Measures what an import costs: quorlith-import on Unix fortune collections, beside strfile,
# which indexes the same text for the fortune program, in interleaved rounds (alternate.c:
# strfile, then each import, round after round), and the system calls of one run (strace -f -c).
#   bench/import.sh [work directory]     default: a fresh temporary directory, removed at the end
#   FORTUNES  the directory of collections, default /usr/share/games/fortunes (Debian's
#             fortunes and fortune-mod packages): every plain file in it that is not an index
#   SMALL     the small collection, default FORTUNES/love
#   RUNS      rounds, default 100
#   IMPORT    a quorlith-import to measure instead of building one, such as an earlier build's
#   RESULTS   a file to write the table to as well, such as bench/import-results.md
# Large: quorlith-import on the collections as separate files, as a sysop gives them, and on
# their concatenation, the one file strfile reads. Small: one collection of about 20 KB, where
# a tool's start-up is most of its cost.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# > 0)); then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/quorlith-import-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
runs=${RUNS:-100}
fortunes=${FORTUNES:-/usr/share/games/fortunes}
small=${SMALL:-$fortunes/love}
strfile=$(command -v strfile || echo /usr/sbin/strfile)
for tool in cmake cc strace "$strfile"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[[ -f $small ]] || { echo "no small collection $small" >&2; exit 1; }

if [[ -n ${IMPORT:-} ]]; then
  import=$IMPORT
else
  echo "== Building a release quorlith-import"
  {
    cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF
    cmake --build "$work/build" --target quorlith-import
  } >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
  import=$(find "$work/build" -name quorlith-import -type f -perm -u+x | head -n 1)
fi
alternate=$work/alternate
cc -O2 -o "$alternate" "$root/bench/alternate.c"

# The collections: plain files only, so the ".u8" links and the ".dat" indexes stay out.
collections=()
while IFS= read -r -d '' file; do
  collections+=("$file")
done < <(find "$fortunes" -maxdepth 1 -type f ! -name '*.dat' ! -name '*.u8' -print0 | sort -z)
((${#collections[@]} > 0)) || { echo "no collections in $fortunes" >&2; exit 1; }
cat "${collections[@]}" >"$work/all"
cp "$small" "$work/small"
echo "== Large: ${#collections[@]} collections, $(wc -c <"$work/all") bytes;" \
  "small: $(basename "$small"), $(wc -c <"$work/small") bytes"

out=$work/out
mkdir -p "$out"
# Each set's first command is strfile, which the others are set against round by round.
declare -A command=(
  [strfile-large]="$strfile -s $work/all $out/all.dat"
  [import-one]="$import --force -o $out/one.dat $work/all"
  [import-files]="$import --force -o $out/files.dat ${collections[*]}"
  [strfile-small]="$strfile -s $work/small $out/small.dat"
  [import-small]="$import --force -o $out/import-small.dat $work/small"
)
large=(strfile-large import-one import-files)
small_set=(strfile-small import-small)
declare -A input=([strfile-large]="1 file" [import-one]="1 file"
  [import-files]="${#collections[@]} files" [strfile-small]="1 small" [import-small]="1 small")

# System calls of one run, the process's start-up included.
declare -A calls
for who in "${large[@]}" "${small_set[@]}"; do
  # shellcheck disable=SC2086  # each command is a list of words without blanks inside
  strace -f -c -o "$work/$who.strace" ${command[$who]} >/dev/null 2>&1
  calls[$who]=$(awk '$NF == "total" {print $4}' "$work/$who.strace")
done

echo "== Timing: $runs interleaved rounds after 3 warm-up rounds"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
{
  echo "| Who | Input | Wall ms | Processor ms | Peak KiB | Processor / strfile | System calls |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  for set in large small_set; do
    declare -n names=$set
    commands=()
    for who in "${names[@]}"; do commands+=("${command[$who]}"); done
    "$alternate" "$runs" 3 "${commands[@]}" >"$work/times"
    i=0
    while read -r _ _ wall _ cpu kib _ _ _ c_low c_mid c_high; do
      who=${names[$i]}
      ratio="1.00"
      [[ -n ${c_mid:-} ]] && ratio=$(printf '%.2f (%.2f–%.2f)' "$c_mid" "$c_low" "$c_high")
      name=quorlith-import
      [[ $who == strfile-* ]] && name=strfile
      printf '| %s | %s | %.2f | %.2f | %s | %s | %s |\n' "$name" "${input[$who]}" "$wall" "$cpu" \
        "$kib" "$ratio" "${calls[$who]}"
      i=$((i + 1))
    done <"$work/times"
    unset -n names
  done
} >"$work/table.md"
{
  echo "# The last run of bench/import.sh"
  echo
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/import.sh\`: $runs rounds after 3 warm-up"
  echo "rounds; large: ${#collections[@]} collections of $fortunes, $(wc -c <"$work/all") bytes; small:"
  echo "$(basename "$small"), $(wc -c <"$work/small") bytes. Load average $load_before before and"
  echo "$(cut -d' ' -f1-3 /proc/loadavg) after; $(nproc) cores, $(uname -sr)."
  echo
  cat "$work/table.md"
  echo
  echo "System calls of quorlith-import on the ${#collections[@]} files, by name:"
  echo
  awk 'NR > 2 && $NF != "total" && $NF !~ /^-/ {print $4, $NF}' "$work/import-files.strace" |
    sort -k1,1nr -k2 | awk '{printf "- %s %s\n", $2, $1}'
} >"$work/results.md"
cat "$work/results.md"
if [[ -n ${RESULTS:-} ]]; then
  cp "$work/results.md" "$RESULTS"
fi
