#!/usr/bin/env bash
# Measures what a run costs, for run modes 1 (all four display files) and 3 (the plain file
# alone), on the example board, on a collection of the usual size (about 250 KB) and on fortune
# files of 250 KB, 1 MB and 100 MB whose one entry ends the file. Beside the program, on the
# same files: the floor (floor.c, which makes only the system calls that a run's rules
# prescribe, as cheaply as C can) and the peer, fortune from the fortune-mod package, on the
# same fortunes in its own format.
#   - wall time and peak memory of interleaved runs (alternate.c: program, floor, peer, program,
#     floor, peer, ...), with the program's time over the floor's in each round: min/median/max;
#   - the system calls of one run of each, by name, and the program's calls beyond the floor's;
#   - checks that fail the script: the floor writes the program's display files byte for byte,
#     and the program makes the floor's calls on the board's files, call for call;
#   - the instructions of one run of floor and program (valgrind's callgrind) on the boards
#     whose entry ends the file, up to 8 MB;
#   - quorlith-check beside a run of the program, in interleaved rounds: on the example board,
#     on it with a count one beyond its entries, with a count of 2^24, and with an event at
#     04:00 and a delay of up to a day;
#   - at the end, every figure above in the tables of bench/README.md's form, which RESULTS
#     names a file to write to as well (bench/results.md holds the last run's).
#   bench/run.sh [work directory]     default: a fresh temporary directory, removed at the end
#   RUNS       rounds of the small boards, default 300 (the 100 MB one takes 10)
#   BOARDS     the boards to measure, default "example typical 250k 1m 100m"
#   QUICK=1    the quick form that CI runs: the example board, 5 rounds, the micro-benchmarks
#              for a moment each
#   RESULTS    a file to write the tables to, such as bench/results.md
#   OLD_FLOOR  a C file of another floor to time beside the floor, such as an earlier one:
#              git show REV:bench/floor.c >/tmp/floor-REV.c; OLD_FLOOR=/tmp/floor-REV.c ...
# Needs cmake, a C and C++ compiler, strace, faketime, valgrind, fortune and strfile. Run it on an idle
# machine: other load shows in every time, though alike in both of a round's runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if (($# > 0)); then
  work=$(mkdir -p "$1" && cd "$1" && pwd)
else
  work=$(mktemp -d /tmp/quorlith-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
if [[ ${QUICK:-} == 1 ]]; then
  : "${BOARDS:=example}" "${RUNS:=5}"
fi
runs=${RUNS:-300}
fortune=$(command -v fortune || echo /usr/games/fortune)
for tool in cmake cc strace faketime valgrind "$fortune" strfile; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "== Building a release binary, the floor and the timer"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
{
  cmake -S "$root" -B "$work/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DQUORLITH_TESTS=OFF
  cmake --build "$work/build" --target quorlith quorlith-check
} >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; exit 1; }
# The build puts every program at the top of its tree.
program=$work/build/quorlith
check=$work/build/quorlith-check
[[ -x $program && -x $check ]] || { echo "the build made no $program or $check" >&2; exit 1; }
floor=$work/floor
alternate=$work/alternate
cc -O2 -o "$floor" "$root/bench/floor.c"
cc -O2 -o "$alternate" "$root/bench/alternate.c"
old_floor=
if [[ -n ${OLD_FLOOR:-} ]]; then
  old_floor=$work/old-floor
  cc -O2 -o "$old_floor" "$OLD_FLOOR"
fi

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
floors=("$floor")
[[ -n $old_floor ]] && floors+=("$old_floor")
echo "== Checking that the floor writes what the program writes (run mode 1, clock pinned)"
for board in "${boards[@]}"; do
  configure "$board" 1
  for exe in "$program" "${floors[@]}"; do
    who=$(basename "$exe")
    (cd "$work/$board" && TZ=UTC faketime -f '2026-12-22 00:00:54.95' "$exe" 2>/dev/null) ||
      { echo "the $who failed on the $board board" >&2; exit 1; }
    mkdir -p "$work/$board/out-$who"
    mv "$work/$board/"{cookie.ans,cookie.asc,banner.txt,ren.asc} "$work/$board/out-$who/"
  done
  for exe in "${floors[@]}"; do
    for file in cookie.ans cookie.asc banner.txt ren.asc; do
      cmp -s "$work/$board/out-quorlith/$file" "$work/$board/out-$(basename "$exe")/$file" ||
        { echo "$(basename "$exe") differs from the program: $board $file" >&2; exit 1; }
    done
  done
  rm -rf "$work/$board"/out-*
done

# The clock of a board that draws its entry is pinned while its calls are traced, by the
# faketime library loaded into the traced program itself, so floor and program read equally
# far; the library's own calls at start-up are then in both counts.
faketime_library=$(dpkg -L libfaketime 2>/dev/null | grep '/libfaketime.so.1$' | sed -n 1p)
# A run is traced call by call where its trace stays small; on a board whose fortune file is
# larger than 8 MB its calls are only counted, and its pattern is the smaller boards' pattern.
traced_in_full() { (($(wc -c <"$work/$1/fortunes.dat") <= 8000000)); }
trace() { # board, who, command...: $work/names.WHO ("name count" lines), $work/trace.WHO
  local pin=() how=(-y -o "$work/trace.$2")
  if [[ " ${drawn[*]} " == *" $1 "* ]]; then
    pin=(-E "LD_PRELOAD=$faketime_library" -E "FAKETIME=2026-12-22 00:00:54.95" -E TZ=UTC)
  fi
  traced_in_full "$1" || how=(-c -o "$work/count.$2")
  (cd "$work/$1" && strace -qq "${how[@]}" "${pin[@]}" "${@:3}" >/dev/null 2>&1)
  if traced_in_full "$1"; then
    awk -F'(' '/^[a-z_0-9]+\(/ { ++n[$1] } END { for (c in n) print c, n[c] }' "$work/trace.$2"
  else
    awk 'NR > 2 && $1 !~ /^-/ && $NF != "total" { print $NF, $4 }' "$work/count.$2"
  fi | sort >"$work/names.$2"
}
total() { awk '{ t += $2 } END { print t }' "$work/names.$1"; }
# The calls that the rules of a run prescribe on the board's own files, with the descriptors'
# numbers and the board's directory taken out, so that two runs compare line by line.
# The runs' lock file (quorlith.lck) is how runs take turns, not a file of the board that the
# floor reads or writes, so its calls are left out; strace's padding before " = " follows the
# descriptor's digits, which the names replace.
board_calls() { # trace, board directory
  awk -v dir="$2/" '
    /quorlith\.lck/ { next }
    /^(openat|read|lseek|write|ftruncate|close)\(/ {
      if ($0 ~ /^openat\(AT_FDCWD[^,]*, "[^\/]/) {
        split($0, q, "\""); print "openat " q[2] ($0 ~ /= -1/ ? " failed" : ""); next
      }
      if (index($0, "<" dir) == 0) next
      line = $0; gsub(/[0-9]+</, "<", line); gsub(dir, "", line); gsub(/ +=/, " =", line)
      print line
    }' "$1"
}
extra_calls() { # the program's calls beyond the floor's, by name
  join -a 1 -a 2 -e 0 -o 0,1.2,2.2 "$work/names.floor" "$work/names.quorlith" |
    awk '$3 != $2 { printf "%s %+d, ", $1, $3 - $2 }' | sed 's/, $//'
}

declare -A figure=()  # board.mode.who.what: the figures the tables at the end give
: >"$work/calls.txt"
: >"$work/same.txt"
echo "== Measuring: interleaved rounds of one run each: wall ms (min/median/max), processor ms"
echo "   and peak KiB (medians); wall and processor time over the floor's of the same round"
echo "   (min/median/max); system calls of one run"
printf '%-8s %-4s %-10s %27s %9s %8s %20s %20s %8s\n' board mode who wall_ms cpu_ms peak_KiB \
  wall/floor cpu/floor calls
for board in "${boards[@]}"; do
  dir=$work/$board
  count=$runs
  [[ $board == 100m ]] && ((count > 10)) && count=10
  for mode in 1 3; do
    configure "$board" "$mode"
    commands=("${floors[@]}" "$program")
    [[ $mode == 3 ]] && commands+=("$fortune $dir/peer/proverbs")
    (cd "$dir" && "$alternate" "$count" 3 "${commands[@]}") >"$work/times"
    declare -A calls=()
    for command in "${commands[@]}"; do
      who=$(basename "${command%% *}")
      # shellcheck disable=SC2086  # each command is a list of words without blanks inside
      trace "$board" "$who" $command
      calls[$who]=$(total "$who")
    done
    while read -r who low mid high cpu kib r_low r_mid r_high c_low c_mid c_high; do
      ratio= cpu_ratio=
      if [[ -n ${r_mid:-} ]]; then
        ratio="$r_low/$r_mid/$r_high" cpu_ratio="$c_low/$c_mid/$c_high"
      fi
      printf '%-8s %-4s %-10s %27s %9s %8s %20s %20s %8s\n' "$board" "$mode" "$who" \
        "$low/$mid/$high" "$cpu" "$kib" "$ratio" "$cpu_ratio" "${calls[$who]}"
      figure[$board.$mode.$who.cpu]=$cpu figure[$board.$mode.$who.kib]=$kib
      figure[$board.$mode.$who.calls]=${calls[$who]}
      if [[ -n ${r_mid:-} ]]; then
        figure[$board.$mode.$who.wall_ratio]=$r_mid
        figure[$board.$mode.$who.cpu_ratio]="$c_mid ($c_low–$c_high)"
      fi
    done <"$work/times"
    {
      echo "   $board mode $mode, floor: $(tr ' \n' '= ' <"$work/names.floor")"
      echo "   $board mode $mode, program beyond the floor: $(extra_calls)"
    } >>"$work/calls.txt"
    traced_in_full "$board" || continue
    board_calls "$work/trace.floor" "$dir" >"$work/board.floor"
    board_calls "$work/trace.quorlith" "$dir" >"$work/board.quorlith"
    if ! diff "$work/board.floor" "$work/board.quorlith" >"$work/board.diff"; then
      echo "the program's calls on the board's files are not the floor's ($board, mode $mode):" >&2
      head -20 "$work/board.diff" >&2
      exit 1
    fi
    echo "   $board mode $mode: the same $(wc -l <"$work/board.floor") calls on the board's files" \
      >>"$work/same.txt"
  done
done
echo "== System calls of one run, by name"
cat "$work/calls.txt"
echo "== The program and the floor on the board's files (open, read, seek, write, cut, close)"
cat "$work/same.txt"
# Instructions of one run, which count the same whatever the load: on the boards whose one
# entry ends the file, so that floor and program read alike without a pinned clock.
instructions() { # directory, command...: the instructions callgrind counts
  local out
  # A check that fails the board exits with 1: its count stands all the same.
  out=$(cd "$1" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" 2>&1 >/dev/null) ||
    true
  sed -n 's/.*Collected : //p' <<<"$out"
}
echo "== Instructions of one run (callgrind)"
for board in "${boards[@]}"; do
  [[ " ${drawn[*]} " == *" $board "* ]] && continue
  traced_in_full "$board" || continue
  for mode in 1 3; do
    configure "$board" "$mode"
    for exe in "$floor" "$program"; do
      who=$(basename "$exe")
      figure[$board.$mode.$who.instructions]=$(instructions "$work/$board" "$exe")
      echo "   $board mode $mode, $who: ${figure[$board.$mode.$who.instructions]}"
    done
  done
done

# The check of a board beside a run of the program on the example board, in the same rounds:
# the example board itself, the same with a count one beyond its entries (the draws of the day
# that fail), a count of 2^24 (an entry number for nearly every tick) and an event at 04:00
# with a delay of up to a day.
echo "== The check beside a run of the program"
checks=$work/checks
mkdir -p "$checks/failing" "$checks/2to24"
cp -r "$root/examples/bbs" "$checks/example"
cp "$root/examples/bbs/"* "$checks/failing/"
cp "$root/examples/bbs/"* "$checks/2to24/"
entries=$(head -1 "$root/examples/bbs/fortunes.dat" | tr -d '\r')
{
  printf '%s\r\n' $((entries + 1))
  tail -n +2 "$root/examples/bbs/fortunes.dat"
} >"$checks/failing/fortunes.dat"
printf '16777216\r\n*\r\n#1\r\nA count of every entry a single holds.\r\n*\r\n' >"$checks/2to24/fortunes.dat"
check_cases=("example" "failing" "2to24" "at")
declare -A check_command=(
  [example]="$check -q"
  [failing]="$check -q ../failing"
  [2to24]="$check -q ../2to24"
  [at]="$check -q --at 04:00 --jitter 86400"
)
declare -A check_name=(
  [example]="example (\`examples/bbs\`)"
  [failing]="example, count $((entries + 1)): failing draws"
  [2to24]="count 2^24, a one-entry file"
  [at]="example, \`--at 04:00 --jitter 86400\`"
)
commands=("$program")
for case in "${check_cases[@]}"; do commands+=("${check_command[$case]}"); done
(cd "$checks/example" && "$alternate" -s "$runs" 3 "${commands[@]}") >"$work/times"
{
  read -r _ _ _ _ cpu kib
  figure[check.program.cpu]=$cpu figure[check.program.kib]=$kib
  for case in "${check_cases[@]}"; do
    read -r _ _ _ _ cpu kib _ _ _ c_low c_mid c_high
    figure[check.$case.cpu]=$cpu figure[check.$case.kib]=$kib
    figure[check.$case.cpu_ratio]="$c_mid ($c_low–$c_high)"
    echo "   $case: $cpu processor ms, $kib KiB, $c_mid times the program's processor time"
  done
} <"$work/times"
if [[ ${QUICK:-} != 1 ]]; then
  figure[check.program.instructions]=$(instructions "$checks/example" "$program")
  for case in "${check_cases[@]}"; do
    # shellcheck disable=SC2086  # each command is a list of words without blanks inside
    figure[check.$case.instructions]=$(instructions "$checks/example" ${check_command[$case]})
  done
fi

# The build has the micro-benchmarks exactly when it found Google Benchmark.
benchmark_dir=$(sed -n 's/^benchmark_DIR:PATH=//p' "$work/build/CMakeCache.txt")
if [[ -n $benchmark_dir && $benchmark_dir != *NOTFOUND ]]; then
  echo "== Micro-benchmarks"
  cmake --build "$work/build" --target quorlith_micro_bench >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; exit 1; }
  min_time=0.2
  [[ ${QUICK:-} == 1 ]] && min_time=0.01
  "$work/build/quorlith_micro_bench" --benchmark_min_time="$min_time"
else
  echo "== No micro-benchmarks: Google Benchmark is not installed"
fi
machine="$(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo),"
machine+=" Linux $(uname -r), $(ldd --version | sed -n 1p | sed 's/.* //') C library,"
machine+=" $(c++ --version | sed -n 1p)"
echo "== Machine"
echo "$machine"

# The figures in the tables that bench/README.md explains.
value() { echo "${figure[$1]:-}"; }
tables() {
  echo "# The last run of bench/run.sh"
  echo
  local rounds="$runs rounds"
  wanted 100m && ((runs > 10)) && rounds+=" (10 on the 100m board)"
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`bench/run.sh\`: $rounds"
  echo "after 3 warm-up rounds, boards ${boards[*]}; load average $load_before before and" \
    "$(cut -d' ' -f1-3 /proc/loadavg) after. $machine."
  echo
  echo "## A run"
  echo
  echo "Median processor ms of a run; the program's wall and processor time over the floor's in"
  echo "the same round (median, and min–max of the processor ratio); median peak KiB."
  echo
  echo "| Board | Mode | Floor | Program | Peer | Program / floor, wall | Program / floor, processor | Peak KiB, floor / program |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  for board in "${boards[@]}"; do
    for mode in 1 3; do
      echo "| $board | $mode | $(value "$board.$mode.floor.cpu") | $(value "$board.$mode.quorlith.cpu")" \
        "| $(value "$board.$mode.fortune.cpu") | $(value "$board.$mode.quorlith.wall_ratio")" \
        "| $(value "$board.$mode.quorlith.cpu_ratio")" \
        "| $(value "$board.$mode.floor.kib") / $(value "$board.$mode.quorlith.kib") |"
    done
  done
  echo
  echo "Instructions of one run (callgrind), on the boards whose entry ends the file:"
  echo
  echo "| Board, mode | Floor | Program | Program / floor |"
  echo "|---|---:|---:|---:|"
  for board in "${boards[@]}"; do
    for mode in 1 3; do
      local floor_i program_i
      floor_i=$(value "$board.$mode.floor.instructions")
      program_i=$(value "$board.$mode.quorlith.instructions")
      [[ -n $floor_i ]] || continue
      echo "| $board, $mode | $floor_i | $program_i |" \
        "$(awk -v p="${program_i//,/}" -v f="${floor_i//,/}" 'BEGIN { printf "%.2f", p / f }') |"
    done
  done
  echo
  echo "System calls of one run:"
  echo
  echo "| Board | Mode | Floor | Program | Beyond the floor | Peer |"
  echo "|---|---|---:|---:|---:|---:|"
  for board in "${boards[@]}"; do
    for mode in 1 3; do
      local floor_c program_c
      floor_c=$(value "$board.$mode.floor.calls") program_c=$(value "$board.$mode.quorlith.calls")
      echo "| $board | $mode | $floor_c | $program_c | $((program_c - floor_c)) |" \
        "$(value "$board.$mode.fortune.calls") |"
    done
  done
  echo
  echo "The program's calls beyond the floor's, by name, and the calls on the board's files:"
  echo
  sed -n 's/^   \(.*program beyond the floor: .*\)/- \1/p' "$work/calls.txt"
  sed 's/^   /- /' "$work/same.txt"
  echo
  echo "## The check"
  echo
  echo "\`quorlith-check -q\` in the same rounds as a run of the program on the example board"
  echo "(run mode 1): median processor ms, the check's processor time over the program's in the"
  echo "same round (median, min–max), median peak KiB, and the instructions of one run."
  echo
  echo "| Board | Processor ms | Check / program, processor | Peak KiB | Instructions |"
  echo "|---|---:|---:|---:|---:|"
  echo "| a run of the program, example | $(value check.program.cpu) | 1.00 |" \
    "$(value check.program.kib) | $(value check.program.instructions) |"
  for case in "${check_cases[@]}"; do
    echo "| ${check_name[$case]} | $(value "check.$case.cpu") | $(value "check.$case.cpu_ratio") |" \
      "$(value "check.$case.kib") | $(value "check.$case.instructions") |"
  done
}
echo "== Tables"
if [[ -n ${RESULTS:-} ]]; then
  tables | tee "$RESULTS"
else
  tables
fi
