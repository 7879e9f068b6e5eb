// The program's entry frame and its three ways to end.
#pragma once

#include "services/run_time_error.h"
#include "services/runtime.h"

namespace quorlith {

// Exit status after a normal end, run mode 6 and a run mode that is not whole included.
inline constexpr int EXIT_NORMAL = 0;
// Exit status after the configuration message or a run-time error.
inline constexpr int EXIT_FAILED = 1;

// Runs the program once and returns its exit status. Every RunTimeError raised below it is
// caught here and nowhere else, and reported.
int program_entry(Runtime& runtime);

// Shows the report "Error <number> at pgm-ctr: <location>" on a row of its own, with no
// line break after it, then ends the program; returns EXIT_FAILED.
int report_run_time_error(Runtime& runtime, const RunTimeError& error);

// Closes every file still open and returns `status`, the process's exit status.
int end_program(Runtime& runtime, int status);

}  // namespace quorlith
