#include "program/run_program.h"

#include <array>
#include <string_view>

#include "program/ansi_cookie.h"
#include "program/banner.h"
#include "program/pipe_cookie.h"
#include "program/plain_cookie.h"
#include "runtime/number.h"

namespace quorlith {
namespace {

constexpr std::array<std::string_view, 7> BANNER = {
    "Quorlith version 1.0",
    "Nimbrel software release #1",
    "(C) 1994 Nimbrel Software. All rights reserved.",
    "For support, contact Orrin Vale",
    "by e-mail at orrin.vale@nimbrel.example",
    "         &                   ",
    "Nimbrel Support BBS, (555) 014-2296",
};

constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
constexpr std::string_view CONFIGURATION_MESSAGE = "error in con.fig file";
constexpr int CONFIGURATION_FILE_NUMBER = 1;

using Generator = void (*)(Runtime&);

// The generators of each run mode 1 to 5, in the order they run.
struct Dispatch {
  float run_mode;
  std::array<Generator, 4> generators;
};
const std::array<Dispatch, 5> DISPATCH = {{
    {1.0F, {write_ansi_cookie, write_plain_cookie, write_banner, write_pipe_cookie}},
    {2.0F, {write_ansi_cookie, nullptr, nullptr, nullptr}},
    {3.0F, {write_plain_cookie, nullptr, nullptr, nullptr}},
    {4.0F, {write_banner, nullptr, nullptr, nullptr}},
    {5.0F, {write_pipe_cookie, nullptr, nullptr, nullptr}},
}};

}  // namespace

RunMode read_run_mode(Runtime& runtime) {
  TextReader& configuration =
      runtime.files.open_input(CONFIGURATION_FILE_NUMBER, CONFIGURATION_FILE);
  const std::string line = configuration.read_line();
  runtime.files.close_file(CONFIGURATION_FILE_NUMBER);
  const float value = store_single(parse_number(line));
  // Written as two tests so that a value that is not a number at all fails both ways.
  if (1.0F > value || 6.0F < value) {
    write_console_line(runtime.console, CONFIGURATION_MESSAGE);
    return RunMode{value, false};
  }
  return RunMode{value, true};
}

RunOutcome run_program(Runtime& runtime) {
  for (const std::string_view line : BANNER) {
    write_console_line(runtime.console, line);
  }
  const RunMode mode = read_run_mode(runtime);
  if (!mode.in_range) {
    return RunOutcome::configuration_error;
  }
  for (const Dispatch& row : DISPATCH) {
    if (row.run_mode == mode.value) {
      for (const Generator generator : row.generators) {
        if (generator != nullptr) {
          generator(runtime);
        }
      }
    }
  }
  return RunOutcome::completed;
}

}  // namespace quorlith
