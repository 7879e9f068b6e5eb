// The program's own control flow: the banner, the run mode from line 1 of "vpq.txt", and the
// generators that the run mode selects.
#pragma once

#include "board/single.h"
#include "runtime/program_entry.h"
#include "runtime/runtime.h"

namespace quorlith {

struct RunMode {
  Single value;   // the run mode as stored, a single-precision real
  bool in_range;  // 1 <= value <= 6
};

// Shows the banner, reads and checks the run mode and calls its generators.
RunOutcome run_program(Runtime& runtime);

// Reads line 1 of "vpq.txt" as file 1 and closes it again; shows the configuration message
// "error in con.fig file" for a value outside 1 to 6. Raises 6 for a value beyond the single
// range, and the file errors of opening and reading.
RunMode read_run_mode(Runtime& runtime);

}  // namespace quorlith
