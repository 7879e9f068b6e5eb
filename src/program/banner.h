#pragma once

#include "runtime/runtime.h"

namespace quorlith {

// Writes the banner "banner.txt": the template part of "info.bbs" (its lines up to the first
// line "*"), then lines 2 and 3 of "vpq.txt" around a fortune drawn from "fortunes.dat".
// Raises the error of the first failing step; the file then holds the lines written before
// it.
void write_banner(Runtime& runtime);

}  // namespace quorlith
