// The program's entry frame and its three ways to end.
#pragma once

#include "runtime/run_time_error.h"
#include "runtime/runtime.h"

namespace quorlith {

// Exit status after a normal end, run mode 6 and a run mode that is not whole included.
inline constexpr int EXIT_NORMAL = 0;
// Exit status after the configuration message or a run-time error.
inline constexpr int EXIT_FAILED = 1;

// How the program's own control flow ended, when it did not raise a RunTimeError.
enum class RunOutcome {
  completed,            // the selected generators ran, or the run mode selects none
  configuration_error,  // the run mode lies outside 1 to 6; the message has been shown
};

// The program's own control flow, which program_entry calls once.
using ProgramBody = RunOutcome (*)(Runtime& runtime);

// Runs `body` once and returns the process's exit status. Every RunTimeError raised below it
// ends the run here and nowhere else, and is reported.
int program_entry(Runtime& runtime, ProgramBody body);

// Shows the report "Error <number> at pgm-ctr: <location>" on a row of its own, with no
// line break after it, then ends the program; returns EXIT_FAILED.
int report_run_time_error(Runtime& runtime, const RunTimeError& error);

// Closes every file still open and returns `status`, the process's exit status.
int end_program(Runtime& runtime, int status);

}  // namespace quorlith
