#include "runtime/program_entry.h"

#include <cstddef>
#include <string_view>

namespace quorlith {
namespace {

// `value` in decimal digits, written at the end of `digits`, which it fits whatever its value.
std::string_view decimal(std::uint32_t value, char (&digits)[10]) {
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(digits + start, sizeof digits - start);
}

}  // namespace

int program_entry(Runtime& runtime, ProgramBody body) {
  // No start-up refusal is made: there is no DOS version or loader memory grant to check.
  RunOutcome outcome = RunOutcome::completed;
  RunTimeError error{};
  if (!guarded([&] { outcome = body(runtime); }, error)) {
    return report_run_time_error(runtime, error);
  }
  return end_program(runtime,
                     outcome == RunOutcome::configuration_error ? EXIT_FAILED : EXIT_NORMAL);
}

int report_run_time_error(Runtime& runtime, const RunTimeError& error) {
  // The report stands on a row of its own even after a complete console line, so an empty
  // row separates it from the banner.
  char report[64] = {};
  std::size_t length = 0;
  const auto put = [&report, &length](std::string_view text) {
    for (const char c : text) {
      report[length++] = c;
    }
  };
  char digits[10] = {};
  put("\nError ");
  put(decimal(error.number, digits));
  put(" at pgm-ctr: ");
  put(decimal(error.location, digits));
  runtime.console.write(std::string_view(report, length));
  return end_program(runtime, EXIT_FAILED);
}

int end_program(Runtime& runtime, int status) {
  runtime.files.close_all_files();
  return status;
}

}  // namespace quorlith
