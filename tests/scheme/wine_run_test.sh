#!/usr/bin/env bash
# Holds scripts/wine-run.sh to its one rule: a failed run is started again only when wine
# said it could not start a process, and then shows only its last attempt; every other run,
# failed or not, is passed on as it was, once. A stand-in for wine plays each part.
#   tests/scheme/wine_run_test.sh
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
unplaced='err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018'

# A stand-in for wine that plays the parts given, one a start, and keeps playing the last:
#   unplaced  ends with status 1 and wine's message, as when it could not start the process
#   fails     the program's own failure: status 3, a line on each output
#   says      a run that succeeds and prints wine's message among its own lines
#   runs      succeeds: its arguments on standard output, WINEDEBUG on standard error
make_wine() {
  printf '%s\n' "$@" >"$scratch/parts"
  cat >"$scratch/wine" <<EOF
#!/usr/bin/env bash
echo start >>"$scratch/starts"
starts=\$(wc -l <"$scratch/starts")
part=\$(sed -n "\${starts}p" "$scratch/parts")
[[ -n \$part ]] || part=\$(tail -n 1 "$scratch/parts")
case \$part in
  unplaced) echo '$unplaced' >&2; exit 1 ;;
  fails) echo 'out of the program'; echo 'console of the program' >&2; exit 3 ;;
  says) echo '$unplaced' >&2; echo "ran \$*"; exit 0 ;;
  runs) echo "ran \$*"; echo "WINEDEBUG=\$WINEDEBUG" >&2; exit 0 ;;
esac
EOF
  chmod +x "$scratch/wine"
}

# expect NAME STATUS STARTS OUT ERR RESTARTS: the last run of the wrapper gave these.
expect() {
  local name=$1 status=$2 starts=$3 out=$4 err=$5 restarts=$6
  local got_starts got_restarts=0
  got_starts=$(wc -l <"$scratch/starts")
  [[ -f $scratch/restarts ]] && got_restarts=$(wc -l <"$scratch/restarts")
  if [[ $ran_status != "$status" || $got_starts != "$starts" || $(cat "$scratch/out") != "$out" ||
    $(cat "$scratch/err") != "$err" || $got_restarts != "$restarts" ]]; then
    echo "FAILED $name: status $ran_status (expected $status), $got_starts starts ($starts)," \
      "$got_restarts restarts noted ($restarts)" >&2
    echo "  out: $(cat "$scratch/out")" >&2
    echo "  err: $(cat "$scratch/err")" >&2
    failures=$((failures + 1))
  fi
}

# run [VARIABLE=VALUE...]: the wrapper on the stand-in, with a program and two arguments.
run() {
  rm -f "$scratch/restarts"
  : >"$scratch/starts"
  ran_status=0
  env "$@" QUORLITH_WINE_RESTARTS="$scratch/restarts" "$root/scripts/wine-run.sh" \
    "$scratch/wine" prog.exe "two words" x >"$scratch/out" 2>"$scratch/err" </dev/null ||
    ran_status=$?
}

make_wine runs
run WINEDEBUG=-all
expect "a run that succeeds" 0 1 "ran prog.exe two words x" "WINEDEBUG=-all,err+virtual" 0
run -u WINEDEBUG
expect "wine's errors turned off when the caller said nothing" 0 1 \
  "ran prog.exe two words x" "WINEDEBUG=-all,err+virtual" 0

make_wine unplaced runs
run
expect "a process wine could not start is started again" 0 2 "ran prog.exe two words x" \
  "WINEDEBUG=-all,err+virtual" 1

make_wine unplaced
run
expect "three attempts at most, the last one shown" 1 3 "" "$unplaced" 2

make_wine fails runs
run
expect "the program's own failure is passed on once" 3 1 "out of the program" \
  "console of the program" 0

make_wine says runs
run
expect "wine's message on a run that succeeded starts nothing again" 0 1 \
  "ran prog.exe two words x" "$unplaced" 0

if ((failures > 0)); then
  echo "$failures case(s) of scripts/wine-run.sh failed" >&2
  exit 1
fi
echo "scripts/wine-run.sh: every case as expected"
