#!/bin/sh
# Writes fresh screens for a board without ever showing a caller a half-written one:
# quorlith runs in a scratch directory of its own, and each display file is moved into the
# board's text directory only when the run succeeded. A failed run leaves the old screens and
# prints the run's report, so cron (or the board) can mail or log it.
#   usage: fresh-screens.sh BOARD_TEXT_DIRECTORY
# The program is $QUORLITH when that is set, else the quorlith installed beside this hook
# (PREFIX/bin/quorlith for the hook in PREFIX/share/quorlith/), else quorlith on PATH: cron's
# PATH is /usr/bin:/bin, which holds the package's program but not a source install's.
program=${QUORLITH:-}
if [ -z "$program" ]; then
    beside=$(cd -- "$(dirname -- "$0")/../../bin" 2>/dev/null && pwd)/quorlith
    if [ -x "$beside" ] && [ -f "$beside" ]; then program=$beside; else program=quorlith; fi
fi
board=${1:?usage: fresh-screens.sh BOARD_TEXT_DIRECTORY}
# The links below are read from inside the scratch directory, so they need the board's
# absolute name: a relative one (such as ".") would point into the scratch directory itself.
board=$(cd -- "$board" && pwd) || exit 1
# On the board's own file system, so that each move is a rename that replaces in one step.
scratch=$(mktemp -d "$board/.quorlith.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
for f in vpq.txt fortunes.dat info.bbs; do
    ln -s "$board/$f" "$scratch/$f"
done
if ! (cd "$scratch" && "$program" >report 2>&1); then
    cat "$scratch/report"
    echo
    exit 1
fi
# -T moves onto the name itself: were "$board/$f" a link to a directory, planted by whoever
# may write the board's directory, a plain mv would put the screen inside that directory.
# With -T the link is replaced, never followed.
for f in cookie.ans cookie.asc banner.txt ren.asc; do
    if [ -f "$scratch/$f" ]; then
        mv -fT "$scratch/$f" "$board/$f"
    fi
done
