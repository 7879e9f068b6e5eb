#include "runtime/program_entry.h"

#include <cstdio>
#include <string_view>

namespace quorlith {

int program_entry(Runtime& runtime, ProgramBody body) {
  // No start-up refusal is made: there is no DOS version or loader memory grant to check.
  try {
    const RunOutcome outcome = body(runtime);
    return end_program(runtime,
                       outcome == RunOutcome::configuration_error ? EXIT_FAILED : EXIT_NORMAL);
  } catch (const RunTimeError& error) {
    return report_run_time_error(runtime, error);
  }
}

int report_run_time_error(Runtime& runtime, const RunTimeError& error) {
  // The report stands on a row of its own even after a complete console line, so an empty
  // row separates it from the banner.
  char report[64] = {};
  const int length =
      std::snprintf(report, sizeof report, "\nError %u at pgm-ctr: %u",
                    static_cast<unsigned>(error.number), static_cast<unsigned>(error.location));
  runtime.console.write(
      std::string_view(report, length > 0 ? static_cast<std::size_t>(length) : 0));
  return end_program(runtime, EXIT_FAILED);
}

int end_program(Runtime& runtime, int status) {
  runtime.files.close_all_files();
  return status;
}

}  // namespace quorlith
