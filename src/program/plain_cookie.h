#pragma once

#include "runtime/runtime.h"

namespace quorlith {

// Writes the plain text screen "cookie.asc", from a fortune drawn from "fortunes.dat" and lines 2
// and 3 of "vpq.txt". Raises the error of the first failing step; the file then holds the lines
// written before it.
void write_plain_cookie(Runtime& runtime);

}  // namespace quorlith
