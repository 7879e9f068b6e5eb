#!/usr/bin/env bash
# Measures what a run costs: wall time (median of repeated runs), system calls of one run and
# peak resident memory, for run modes 1 and 3, on the example board, on a collection of the
# usual size (about 250 KB) and on fortune files of 250 KB, 1 MB and 100 MB whose one entry
# ends the file. Beside the program, on the same files: the floor (floor.c, which
# makes only the system calls that a run's rules prescribe) and the peer, fortune from the
# fortune-mod package, on the same fortunes in its own format.
#   bench/run.sh [work directory]     default: a fresh temporary directory, removed at the end
#   RUNS     runs per measurement of the small boards, default 300 (the 100 MB one takes 10)
#   BOARDS   the boards to measure, default "example typical 250k 1m 100m"
# Needs cmake, a C and C++ compiler, hyperfine, strace, faketime, /usr/bin/time, fortune and
# strfile. Run it on an idle machine: other load shows in every figure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# > 0)); then
  work=$1
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/quorlith-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
runs=${RUNS:-300}
fortune=$(command -v fortune || echo /usr/games/fortune)
for tool in cmake cc hyperfine strace faketime /usr/bin/time "$fortune" strfile; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

echo "== Building a release binary and the floor"
# Every program of the build in one folder, wherever its target is defined.
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF \
  -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$work/build/bin" >/dev/null
cmake --build "$work/build" --target quorlith >/dev/null
program=$work/build/bin/quorlith
floor=$work/floor
cc -O2 -o "$floor" "$root/bench/floor.c"

# Public-domain proverbs: the text of every generated collection.
proverbs='A stitch in time saves nine.|Many hands make light work.|Still waters run deep.
|Look before you leap.|Haste makes waste.|Every cloud has a silver lining.
|Actions speak louder than words.|Where there is a will, there is a way.
|An apple a day keeps the doctor away.|Rome was not built in a day.
|The pen is mightier than the sword.|Fortune favours the bold.
|A rolling stone gathers no moss.|Better late than never.
|Necessity is the mother of invention.|Practice makes perfect.
|Two heads are better than one.|When in Rome, do as the Romans do.
|The squeaky wheel gets the grease.|All that glitters is not gold.'
proverbs=${proverbs//$'\n'/}

# A board whose fortune file is about `bytes` long. Its count is 1 and its one entry stands
# after a prelude of proverb lines that a board never shows: the draw gives entry 1 whatever
# the clock says, so every run reads the whole file, the worst case, without a pinned clock.
# The peer gets the same proverbs as a collection of its own, one proverb to an entry.
make_board() {
  local dir=$1 bytes=$2
  mkdir -p "$dir/peer"
  awk -v bytes="$bytes" -v proverbs="$proverbs" -v dos="$dir/prelude" -v peer="$dir/peer/proverbs" '
    BEGIN {
      n = split(proverbs, p, "|")
      for (i = 0; total < bytes; ++i) {
        line = p[i % n + 1] " (" i + 1 ")"
        printf "%s\r\n", line > dos
        printf "%s\n%%\n", line > peer
        total += length(line) + 2
      }
    }'
  {
    printf '1\r\n'
    cat "$dir/prelude"
    printf '*\r\n#1\r\nThe last proverb of the file: well begun is half done.\r\n*\r\n'
  } >"$dir/fortunes.dat"
  rm "$dir/prelude"
  printf 'The harbour board\r\n*\r\n' >"$dir/info.bbs"
  strfile -s "$dir/peer/proverbs" "$dir/peer/proverbs.dat" >/dev/null
}

# A collection as boards keep one: about 250 KB of short entries, one proverb each, the entry
# drawn from the clock anywhere in the file, as it is for the peer.
make_collection() {
  local dir=$1 bytes=$2
  mkdir -p "$dir/peer"
  awk -v bytes="$bytes" -v proverbs="$proverbs" -v dos="$dir/entries" -v peer="$dir/peer/proverbs" '
    BEGIN {
      n = split(proverbs, p, "|")
      for (i = 0; total < bytes; ++i) {
        line = p[i % n + 1] " (" i + 1 ")"
        printf "*\r\n#%d\r\n%s\r\n", i + 1, line > dos
        printf "%s\n%%\n", line > peer
        total += length(line) + length(i + 1) + 10
      }
      print i > (dos ".count")
    }'
  {
    printf '%s\r\n' "$(cat "$dir/entries.count")"
    cat "$dir/entries"
    printf '*\r\n'
  } >"$dir/fortunes.dat"
  rm "$dir/entries" "$dir/entries.count"
  printf 'The harbour board\r\n*\r\n' >"$dir/info.bbs"
  strfile -s "$dir/peer/proverbs" "$dir/peer/proverbs.dat" >/dev/null
}

# Boards whose entry is drawn from the clock anywhere in the file, and boards whose one entry
# ends the file.
drawn=(example typical)
read -r -a boards <<<"${BOARDS:-example typical 250k 1m 100m}"
wanted() { [[ " ${boards[*]} " == *" $1 "* ]]; }
if wanted example; then
  mkdir -p "$work/example/peer"
  if [[ -f $root/examples/bbs/fortunes.dat ]]; then
    cp "$root/examples/bbs/"{fortunes.dat,info.bbs} "$work/example/"
  else
    make_board "$work/example" 2500
  fi
  # The example's entries in the peer's format: each entry's text lines, the skipped line not.
  awk 'BEGIN { RS = "\r\n" } NR == 1 { next } $0 == "*" { if (started) print "%"; started = 1; skip = 1; next }
       skip { skip = 0; next } started { print }' "$work/example/fortunes.dat" >"$work/example/peer/proverbs"
  strfile -s "$work/example/peer/proverbs" "$work/example/peer/proverbs.dat" >/dev/null
fi
if wanted typical; then make_collection "$work/typical" 256000; fi
if wanted 250k; then make_board "$work/250k" 256000; fi
if wanted 1m; then make_board "$work/1m" 1048576; fi
if wanted 100m; then make_board "$work/100m" 104857600; fi

configure() { # board, run mode
  printf '%s\r\nProverb of the day\r\n-=-=-=-=-=-=-\r\n' "$2" >"$work/$1/vpq.txt"
}

# The floor must make the same run: same entry drawn, same files written, byte for byte.
echo "== Checking that the floor writes what the program writes (run mode 1, clock pinned)"
for board in "${boards[@]}"; do
  configure "$board" 1
  for who in program floor; do
    exe=$program
    [[ $who == floor ]] && exe=$floor
    (cd "$work/$board" && TZ=UTC faketime -f '2026-12-22 00:00:54.95' "$exe" 2>/dev/null) ||
      { echo "the $who failed on the $board board" >&2; exit 1; }
    mkdir -p "$work/$board/$who"
    mv "$work/$board/"{cookie.ans,cookie.asc,banner.txt,ren.asc} "$work/$board/$who/"
  done
  for file in cookie.ans cookie.asc banner.txt ren.asc; do
    cmp -s "$work/$board/program/$file" "$work/$board/floor/$file" ||
      { echo "the floor differs from the program: $board $file" >&2; exit 1; }
  done
  rm -rf "$work/$board/program" "$work/$board/floor"
done

median_ms() { # hyperfine's CSV: command,mean,stddev,median,...
  awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 }' "$1"
}
peak_kib() { # the median of five runs: a single figure moves by a few hundred KiB
  for _ in 1 2 3 4 5; do
    (cd "$2" && /usr/bin/time -f %M -o "$work/peak" "${@:3}" >/dev/null 2>&1)
    cat "$work/peak"
  done | sort -n | sed -n 3p
}
# The clock of a board that draws its entry is pinned while its calls are counted, by the
# faketime library loaded into the traced program itself, so floor and program read equally
# far; the library's own calls at start-up are then in both counts.
faketime_library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | head -1)
calls() { # strace -c: the total of system calls of one run
  local pin=()
  if [[ " ${drawn[*]} " == *" $1 "* ]]; then
    pin=(-E "LD_PRELOAD=$faketime_library" -E "FAKETIME=2026-12-22 00:00:54.95" -E TZ=UTC)
  fi
  (cd "$work/$1" && strace -f -c "${pin[@]}" -o "$work/strace" "${@:2}" >/dev/null 2>&1)
  awk '$NF == "total" { print $4 }' "$work/strace"
}
call_list() { # the calls of that run by name
  awk 'NR > 2 && $1 !~ /^-/ && $NF != "total" { print $NF "=" $4 }' "$work/strace" | sort |
    tr '\n' ' '
}

echo "== Measuring (median wall time of repeated runs; system calls of one run; peak RSS)"
printf '%-8s %-4s %-8s %11s %9s %9s %9s %9s\n' board mode who median_ms calls peak_KiB \
  time/floor mem/floor
for board in "${boards[@]}"; do
  dir=$work/$board
  count=$runs
  [[ $board == 100m ]] && count=10
  for mode in 1 3; do
    configure "$board" "$mode"
    declare -A elapsed=() peak=() total=()
    for who in floor program peer; do
      case $who in
        floor) cmd=("$floor") ;;
        program) cmd=("$program") ;;
        peer)
          [[ $mode == 3 ]] || continue
          cmd=("$fortune" "$dir/peer/proverbs")
          ;;
      esac
      (cd "$dir" && hyperfine -N --warmup 5 --runs "$count" --export-csv "$work/time.csv" \
        "${cmd[*]}" >/dev/null 2>&1)
      elapsed[$who]=$(median_ms "$work/time.csv")
      total[$who]=$(calls "$board" "${cmd[@]}")
      [[ $who == peer ]] || echo "   $board mode $mode $who: $(call_list)" >>"$work/calls.txt"
      peak[$who]=$(peak_kib "$who" "$dir" "${cmd[@]}")
      ratio=$(awk -v a="${elapsed[$who]}" -v b="${elapsed[floor]}" -v c="${peak[$who]}" \
        -v d="${peak[floor]}" 'BEGIN { printf "%9.2f %9.2f", a / b, c / d }')
      printf '%-8s %-4s %-8s %11s %9s %9s %s\n' "$board" "$mode" "$who" "${elapsed[$who]}" \
        "${total[$who]}" "${peak[$who]}" "$ratio"
    done
  done
done
echo "== System calls of one run, by name"
cat "$work/calls.txt"
if cmake --build "$work/build" --target quorlith_micro_bench >/dev/null 2>&1; then
  echo "== Micro-benchmarks"
  "$work/build/bin/quorlith_micro_bench" --benchmark_min_time=0.2
fi
echo "== Machine"
echo "$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
  "Linux $(uname -r), $(ldd --version | head -1 | sed 's/.* //') C library," \
  "$(c++ --version | head -1)"
