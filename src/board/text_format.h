// The DOS text format of every board file: what ends a line and what ends a file, as the
// program reads and writes them, and the separator of the Unix collections that the kit turns
// into fortune files. The program, the sysop's tools and the fuzz model all read these. Apart
// from board.h, whose error names are macros of <windows.h>, so that any file may include it.
#pragma once

#include <string_view>

namespace quorlith {

// On reading, a CR ends a line and takes one LF after it with it; an LF alone is a byte of the
// line. The first 0x1A, the end-of-text byte, ends the file: nothing after it is ever read.
inline constexpr char CR = 0x0D;
inline constexpr char LF = 0x0A;
inline constexpr char END_OF_TEXT = 0x1A;

// Every line the program writes ends in CR LF, and nothing else reaches a file: no 0x1A is
// ever written.
inline constexpr char LINE_END_BYTES[] = {CR, LF};
inline constexpr std::string_view LINE_END{LINE_END_BYTES, sizeof LINE_END_BYTES};

// The line between the entries of a fortune collection of the Unix tools: one percent sign
// alone, where "fortunes.dat" has SEPARATOR_LINE.
inline constexpr std::string_view UNIX_SEPARATOR_LINE = "%";

}  // namespace quorlith
