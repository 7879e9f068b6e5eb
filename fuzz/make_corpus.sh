#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/, from the cases of
# the tests and the example board. The seeds are committed; run this again after changing
# the input layout of a target. Files found by fuzzing stay beside them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=$root/fuzz/corpus

# ---- number: one text line per seed ----------------------------------------------------
mkdir -p "$corpus/number"
n=0
number_seed() {
  n=$((n + 1))
  printf '%b' "$1" >"$corpus/number/seed-$(printf %02d $n)"
}
for text in '' '   ' '\t3' '\n3' '\r3' '  42  ' '+5' '-5' '--5' '+-5' '- 5' '1 2' '12abc' \
  '7*' '1,5' 'abc' '*' '$12' '.5' '5.' '.' '1.2.3' '000123' '1e3' '1d3' '1e' '1e+' '1e-' \
  '1ex' '2.5e-1' '6.0000001' '6.0000003' '1234567890123456789' '3.4e38' '1e39' \
  '3.4028235677973366163e38' '1e5000' '-1e5000' '1e4932' '1e-50' '1e-5000' '1e-45' \
  '7.1e-46' '1.17549435e-38' '0.000000000000000000001234567890123456789' '&H1F' '&h1f' \
  '&HFFFF' '&H8000' '&H10000' '&O17' '&Q17' '&17' '&B101' '&9' '&' '&H' '&H 1' '&H1G' \
  '-&H10' ' &H10' '2.00000001' '44 fortunes follow' '1e99999999999999999999'; do
  number_seed "$text"
done

# ---- read_line: five control bytes, then the file ----------------------------------------
# Control: short reads (+ 128 to insert the run), run length (two bytes, little-endian), run
# position, run byte.
mkdir -p "$corpus/read_line"
n=0
line_seed() {
  n=$((n + 1))
  printf '%b' "$1$2" >"$corpus/read_line/seed-$(printf %02d $n)"
}
plain='\x00\x00\x00\x00\x00'
for file in 'A\r\nB\r\n' 'A\r\nB' 'A\rB\r' 'A\nB\r\n' 'A\r\n\nB\r\n' 'A\r\r\n' '\r\n\r\n' '' \
  '\x1aA\r\n' 'A\x1aB\r\n' 'A\r\x1a' '\x00\x09\x1b\x80\xff\r\n'; do
  line_seed "$plain" "$file"
done
# A CR as the last byte of the first block and its LF as the first byte of the next.
line_seed "$plain" "$(printf 'x%.0s' $(seq 127))\\r\\nnext\\r\\n"
# Lines of the longest length and one byte more, and 200 bytes of LF-only line ends.
line_seed '\x80\xee\x7f\x00x' '\r\nafter\r\n'
line_seed '\x80\xef\x7f\x00x' '\r\n'
line_seed '\x80\xc8\x00\x00\n' ''
# The same file in short reads.
line_seed '\x85\x2c\x01\x80y' 'A\r\nB\rC\r\n\r\nD\x1aE'
# Skips to the first separator (byte 3 picks the count), the line after it read next, within
# the first block and beyond it.
line_seed '\x00\x00\x00\x01\x00' '*\r\nA\r\n*\r\nB\r\n'
line_seed '\x00\x00\x00\x01\x00' "$(printf 'x%.0s' $(seq 127))\\r\\n*\\r\\nnext\\r\\n*\\r\\n"

# ---- program: eleven control bytes, then vpq.txt, fortunes.dat and info.bbs ----------------
# Control: tick (four bytes, little-endian); failing call kind + 1, nth, DOS code, short-write
# length + 128 for every later call, file (0 any, 1-7 vpq.txt fortunes.dat info.bbs cookie.ans
# cookie.asc banner.txt ren.asc); display files left over (bits 0-3) and read-only (bits 4-7);
# input files missing (bits 0-2) and directories (bits 3-5).
mkdir -p "$corpus/program"
n=0
mark='\n~#~\n'
program_seed() {
  n=$((n + 1))
  printf '%b' "$1$2$mark$3$mark$4" >"$corpus/program/seed-$(printf %02d $n)"
}
tick_0='\x00\x00\x00\x00'
tick_1000='\xe8\x03\x00\x00'
clean='\x00\x00\x00\x00\x00'
dos() {
  local text=
  for line in "$@"; do
    text+="$line"'\r\n'
  done
  printf '%s' "$text"
}

# The example board as shipped, at the tick that draws entry 37 of its 44.
example_vpq=$(od -An -v -tx1 "$root/examples/bbs/vpq.txt" | tr -s ' \n' ' ' | sed 's/ /\\x/g; s/\\x$//')
example_fortunes=$(od -An -v -tx1 "$root/examples/bbs/fortunes.dat" | tr -s ' \n' ' ' | sed 's/ /\\x/g; s/\\x$//')
example_template=$(od -An -v -tx1 "$root/examples/bbs/info.bbs" | tr -s ' \n' ' ' | sed 's/ /\\x/g; s/\\x$//')
program_seed "$tick_1000$clean"'\x00\x00' "$example_vpq" "$example_fortunes" "$example_template"

# The fixtures of the end-to-end tests: one fortune with an empty line and a near-separator.
one_fortune=$(dos 1 '*' '#1' 'Look before you leap.' '' '* ' '*' '#2' 'Never shown.' '*')
template=$(dos 'Welcome to the test board' '' '*' 'Not part of the banner.')
for mode in 1 2 3 4 5 6 7 2.5 '' 1e39 '&H5' 2.00000001; do
  program_seed "$tick_0$clean"'\x00\x00' "$(dos "$mode" 'Fortune of the day' '-=-=-=-=-')" \
    "$one_fortune" "$template"
done

# The standard board of the generator tests, every display file left from an earlier run.
standard_vpq=$(dos 1 Header '-=-')
standard_fortunes=$(dos 2 '*' '#1' 'Line one' 'Line two' '*' '#2' 'Second fortune' '*')
standard_template=$(dos Welcome '' '*' 'never shown')
program_seed "$tick_1000$clean"'\x0f\x00' "$standard_vpq" "$standard_fortunes" "$standard_template"
# Failing steps: no fortune file, no template, a read-only display file, an empty fortune
# file, one- and two-line configurations, a count beyond the file.
program_seed "$tick_0$clean"'\x0f\x02' "$standard_vpq" "$standard_fortunes" "$standard_template"
program_seed "$tick_0$clean"'\x0f\x04' "$standard_vpq" "$standard_fortunes" "$standard_template"
program_seed "$tick_0$clean"'\x2f\x00' "$standard_vpq" "$standard_fortunes" "$standard_template"
program_seed "$tick_0$clean"'\x00\x08' "$standard_vpq" "$standard_fortunes" "$standard_template"
program_seed "$tick_0$clean"'\x0f\x00' "$standard_vpq" '' "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$(dos 1)" "$standard_fortunes" "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$(dos 1 Header)" "$standard_fortunes" "$standard_template"
program_seed "$tick_1000$clean"'\x00\x00' "$standard_vpq" "$(dos 9 '*' '#1' 'A' '*')" \
  "$standard_template"
# Counts: 2.5, negative, empty, a skipped line that is a separator, no closing separator.
program_seed "$tick_1000$clean"'\x00\x00' "$standard_vpq" \
  "$(dos 2.5 '*' '#1' A '*' '#2' B '*' '#3' C '*')" "$standard_template"
program_seed "$tick_1000$clean"'\x00\x00' "$standard_vpq" "$(dos -5 'x' 'y' 'z' '*')" \
  "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" "$(dos '' '*' '#1' 'only' '*')" \
  "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" "$(dos 2 '*' '*' A B '*')" \
  "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" "$(dos 1 '*' '#1' 'never closed')" \
  "$standard_template"
# Line conventions in the fortune file: an end-of-text byte, LF-only ends, a CR LF pair split
# across two read blocks, and bytes of every kind in the text.
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" '1\r\n*\r\n#1\r\nA\r\n*\r\n\x1a*\r\n' \
  "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" '1\n*\n#1\nA\n*\n' "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$standard_vpq" \
  "1\\r\\n*\\r\\n#1\\r\\n$(printf 'y%.0s' $(seq 117))\\r\\nZ\\r\\n*\\r\\n" "$standard_template"
program_seed "$tick_0$clean"'\x00\x00' "$(dos 5 '|14&&%CL' '\x1b[0m')" \
  "$(dos 1 '*' '#1' '\x00\x09\x1b\x80\xff&_!\\#' '*')" "$standard_template"
# Injected failures: a short write, a read fault, a full disk from then on, a missing file
# reported on opening an existing one, a failing close, a failing seek.
program_seed "$tick_0"'\x05\x02\x00\x03\x05\x0f\x00' "$standard_vpq" "$standard_fortunes" \
  "$standard_template"
program_seed "$tick_0"'\x04\x02\x1e\x00\x02\x00\x00' "$standard_vpq" "$standard_fortunes" \
  "$standard_template"
program_seed "$tick_0"'\x05\x04\x00\x80\x07\x00\x00' "$standard_vpq" "$standard_fortunes" \
  "$standard_template"
program_seed "$tick_0"'\x02\x01\x02\x00\x05\x0f\x00' "$standard_vpq" "$standard_fortunes" \
  "$standard_template"
program_seed "$tick_0"'\x08\x03\x06\x00\x00\x00\x00' "$standard_vpq" "$standard_fortunes" \
  "$standard_template"
program_seed "$tick_0"'\x06\x01\x19\x00\x02\x00\x00' "$standard_vpq" \
  "1\\r\\n$(printf 'w%.0s' $(seq 300))\\r\\n*\\r\\n#1\\r\\nA\\r\\n*\\r\\n" "$standard_template"

# ---- check: four control bytes, then a program input -----------------------------------------
# Control: three bits a board file for what its name is (0 plain, 1 FIFO, 2 device, 3 the null
# device, 4 another account's link, 5 the run's own link, 6 and 7 the same file as fortunes.dat
# and as info.bbs), vpq.txt fortunes.dat info.bbs cookie.ans cookie.asc banner.txt ren.asc
# from bit 0; then bit 0 of byte 3: the run is an account's.
mkdir -p "$corpus/check"
n=0
check_seed() {
  n=$((n + 1))
  { printf '%b' "$1"; cat "$2"; } >"$corpus/check/seed-$(printf %02d $n)"
}
for seed in "$corpus"/program/seed-*; do
  check_seed '\x00\x00\x00\x00' "$seed"
done
standard=$corpus/program/seed-14
# Each board file a FIFO, a device, another account's link; display files as inputs; the
# template and the banner's display file refused together.
for natures in '\x01\x00\x00\x01' '\x08\x00\x00\x01' '\x40\x00\x00\x01' '\x00\x02\x00\x01' \
  '\x00\x20\x00\x01' '\x00\x00\x01\x01' '\x00\x00\x08\x01' '\x00\x00\x40\x01' \
  '\x00\x0c\x00\x00' '\x00\x60\x00\x01' '\x00\x00\x06\x00' '\x00\xc0\x00\x00' \
  '\x00\x00\x07\x00' '\x00\x00\x38\x00' '\x80\x00\x01\x01' '\x00\x10\x00\x01' \
  '\x00\x02\x01\x01' '\x00\x00\x0a\x01'; do
  check_seed "$natures" "$standard"
done

# ---- show: one control byte (piece size, no clears, no escapes), then the file ------------
mkdir -p "$corpus/show"
n=0
show_seed() {
  n=$((n + 1))
  printf '%b' "$1$2" >"$corpus/show/seed-$(printf %02d $n)"
}
for control in '\x00' '\x05' '\x41' '\x83'; do
  for file in '\x1b[2J\x1b[1;33mHeader\x1b[0m\r\n\xcd\xcd\r\n' '|14pipe|17%CL%PA\r\n' \
    'a\x1b[2;5Hb\x1b[s\x1b[3Ac\x1b[u\x1b[K\n\ty\bz\a' '\x1b[6n\x1b[?1049h\x1b]52;c;aGk=\a\x1bPq\x1b\\' \
    '\x1b[\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m\x1b[1000A\x9b6n\x1a\x1b[0m'; do
    show_seed "$control" "$file"
  done
done

# ---- import: one control byte (--width, --lines, --rot13), then the collection -----------
mkdir -p "$corpus/import"
rm -f "$corpus/import"/seed-*
n=0
import_seed() {
  n=$((n + 1))
  printf '%b' "$1$2" >"$corpus/import/seed-$(printf %02d $n)"
}
import_seed '\x00' 'A stitch in time saves nine.\n%\nMany hands make light work.\n%\n'
import_seed '\x05' '\tIndented\twith tabs\n\n\nand blank lines.\n%\n%\nLatin-1 \xe9 and a CR\r in the middle\n%\n'
import_seed '\x12' "$(printf 'word %.0s' $(seq 60))\\n%\\nShort one.\\n"
import_seed '\x0f' 'No separator at all, and no line end'
import_seed '\x1e' '%\n%\n\n%\nA proverb after empty entries.\n%\r\nCR LF ends.\r\n%\r\n\x1a\nAfter the end of text.\n'
import_seed '\x08' "$(for i in $(seq 40); do printf 'Line %d of a tall entry.\\n' "$i"; done)%\\n"

echo "seeds: $(ls "$corpus/number" | wc -l) number, $(ls "$corpus/read_line" | wc -l)" \
  "read_line, $(ls "$corpus/program" | wc -l) program, $(ls "$corpus/show" | wc -l) show," \
  "$(ls "$corpus/check" | wc -l) check, $(ls "$corpus/import" | wc -l) import"
