#!/usr/bin/env bash
# Builds the program for DOS and makes its package, DOS_BUILD/quorlith-VERSION-dos.zip:
# QUORLITH.EXE, README.TXT (docs/dos.md), QUORLITH.TXT (the manual page as plain text) and the
# example board in BOARD, every name in 8.3 and every text in CP437 with CR LF line ends.
#   DOS_BUILD  the DOS build directory, default build-dos/
# Needs groff for the manual.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dos=${DOS_BUILD:-$root/build-dos}

cmake -S "$root" -B "$dos" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/dos.cmake"
cmake --build "$dos" --parallel --target quorlith
version=$(sed -n 's/^project(quorlith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
manual=$(mktemp)
trap 'rm -f "$manual"' EXIT
# Plain ASCII, which CP437 holds as it is: no overstrike, no escape sequences.
GROFF_NO_SGR=1 groff -man -Tascii -P-c -P-b -P-u "$root/docs/man/quorlith.1" >"$manual"
python3 "$root/packaging/dos/make_zip.py" "$dos/quorlith-$version-dos.zip" \
  "QUORLITH.EXE=$dos/quorlith.exe" "README.TXT=$root/docs/dos.md" "QUORLITH.TXT=$manual" \
  "BOARD/VPQ.TXT=$root/examples/bbs/vpq.txt" "BOARD/FORTUNES.DAT=$root/examples/bbs/fortunes.dat" \
  "BOARD/INFO.BBS=$root/examples/bbs/info.bbs"
echo "$dos/quorlith-$version-dos.zip"
