#pragma once

#include <string_view>

#include "runtime/runtime.h"

namespace quorlith {

// Pipe codes, which the board turns into colours when it shows the file.
inline constexpr std::string_view PIPE_OPENING_CODE = "%CL";   // clears the screen
inline constexpr std::string_view PIPE_HEADER_COLOUR = "|14";  // yellow
inline constexpr std::string_view PIPE_FRAME_COLOUR = "|01";   // blue
inline constexpr std::string_view PIPE_TEXT_COLOUR = "|15";    // white
inline constexpr std::string_view PIPE_CLOSING_CODE = "%PA";   // the closing display code

// Writes the pipe-code screen "ren.asc": the opening code, the header line (line 2 of
// "vpq.txt") in yellow, the frame line (line 3) in blue around a fortune drawn from
// "fortunes.dat" in white, and the closing code. Raises the error of the first failing
// step; the file then holds the lines written before it.
void write_pipe_cookie(Runtime& runtime);

}  // namespace quorlith
