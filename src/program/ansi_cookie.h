#pragma once

#include "runtime/runtime.h"

namespace quorlith {

// Writes the ANSI colour screen "cookie.ans": the clear line, the header line (line 2 of
// "vpq.txt") in bold yellow, the frame line (line 3) in blue around a fortune drawn from
// "fortunes.dat" in bold. Raises the error of the first failing step; the file then holds
// the lines written before it.
void write_ansi_cookie(Runtime& runtime);

}  // namespace quorlith
