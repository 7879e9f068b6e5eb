#!/usr/bin/env bash
# Runs a Windows program under wine, the emulator of the x86_64-w64-mingw32 build, and starts
# it once more when wine itself could not start a process: now and then a new wine process
# finds the address it keeps its shared user data at already taken and ends with status 1
# before any code of the program runs ("wine: failed to map the shared user data"). Only that
# message of wine's, on a run that failed, starts the run again; any other failure, however
# rarely it comes, is the run's own.
#   scripts/wine-run.sh WINE PROGRAM [ARGUMENT...]
# Standard output passes straight through; standard error is held until the run ends, so a
# run started again shows only its last attempt. Each new start is noted in the file named
# by QUORLITH_WINE_RESTARTS, when it is set, for the caller to report.
set -uo pipefail
wine=${1:?usage: scripts/wine-run.sh WINE PROGRAM [ARGUMENT...]}
shift
# wine's own errors of its memory set-up, where the message is, stay on whatever else the
# caller turned off.
export WINEDEBUG=${WINEDEBUG:--all},err+virtual
unplaced='wine: failed to map the shared user data'
attempts=3

err=$(mktemp)
trap 'rm -f "$err"' EXIT
for ((attempt = 1; ; attempt++)); do
  status=0
  "$wine" "$@" 2>"$err" || status=$?
  if ((status == 0 || attempt == attempts)) || ! grep -q "$unplaced" "$err"; then
    break
  fi
  if [[ -n ${QUORLITH_WINE_RESTARTS:-} ]]; then
    echo "wine could not start a process of: $*" >>"$QUORLITH_WINE_RESTARTS"
  fi
done
cat "$err" >&2
exit "$status"
