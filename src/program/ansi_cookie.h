#pragma once

#include <string_view>

#include "runtime/runtime.h"

namespace quorlith {

// Black background, then erase the whole display: line 1 of the file, alone.
inline constexpr std::string_view ANSI_CLEAR_LINE = "\x1b[40m\x1b[2J";
inline constexpr std::string_view ANSI_HEADER_COLOUR = "\x1b[1;33m";  // bold yellow
inline constexpr std::string_view ANSI_FRAME_COLOUR = "\x1b[0;34m";   // reset, blue
inline constexpr std::string_view ANSI_TEXT_COLOUR = "\x1b[0;1m";     // reset, bold

// Writes the ANSI colour screen "cookie.ans": the clear line, the header line (line 2 of
// "vpq.txt") in bold yellow, the frame line (line 3) in blue around a fortune drawn from
// "fortunes.dat" in bold. Raises the error of the first failing step; the file then holds
// the lines written before it.
void write_ansi_cookie(Runtime& runtime);

}  // namespace quorlith
