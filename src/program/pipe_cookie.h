#pragma once

#include "runtime/runtime.h"

namespace quorlith {

// Writes the pipe-code screen "ren.asc": the opening code, the header line (line 2 of
// "vpq.txt") in yellow, the frame line (line 3) in blue around a fortune drawn from
// "fortunes.dat" in white, and the closing code. Raises the error of the first failing
// step; the file then holds the lines written before it.
void write_pipe_cookie(Runtime& runtime);

}  // namespace quorlith
