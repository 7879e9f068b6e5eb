#include "runtime/run_time_error.h"

#include <array>
#include <string_view>

namespace quorlith {
namespace {

// Every unit of the program that calls a failing operation, with its code. Codes are never
// reused, so a report keeps its meaning across releases.
constexpr std::array<std::string_view, 11> UNITS = {
    "",  // code 0: any other file, such as a test
    "run_program.cpp",
    "fortune_selection.cpp",
    "ansi_cookie.cpp",
    "plain_cookie.cpp",
    "banner.cpp",
    "pipe_cookie.cpp",
    "number.cpp",
    "random_draw.cpp",
    "program_entry.cpp",
    "text_files.cpp",
};

std::string_view base_name(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::uint32_t location_of(const SourcePlace& where) {
  const std::string_view name = base_name(where.file);
  std::uint32_t unit = 0;
  for (std::uint32_t i = 1; i < UNITS.size(); ++i) {
    if (UNITS[i] == name) {
      unit = i;
    }
  }
  const std::uint32_t line = where.line_number == 0 ? 1 : where.line_number;
  return unit * 10000 + line;
}

void raise_error(std::uint32_t number, const SourcePlace& where) {
  throw RunTimeError{number, location_of(where)};
}

}  // namespace quorlith
