#include "program/run_program.h"

#include <array>
#include <string_view>

#include "program/ansi_cookie.h"
#include "program/banner.h"
#include "program/command_line.h"
#include "program/locations.h"
#include "program/pipe_cookie.h"
#include "program/plain_cookie.h"
#include "runtime/number.h"

namespace quorlith {
namespace {

constexpr std::array<std::string_view, 7> BANNER_LINES = {
    BANNER_VERSION_LINE,
    "Nimbrel software release #1",
    "(C) 1994 Nimbrel Software. All rights reserved.",
    "For support, contact Orrin Vale",
    "by e-mail at orrin.vale@nimbrel.example",
    "         &                   ",
    "Nimbrel Support BBS, (555) 014-2296",
};

using Generator = void (*)(Runtime&);

// The generator of each display file, in the order of DISPLAY_FILES, which run mode 1 calls
// them in.
struct GeneratorRow {
  const DisplayFile& display;
  Generator write;
};
constexpr std::array<GeneratorRow, DISPLAY_FILES.size()> GENERATORS = {{
    {ANSI_COOKIE, write_ansi_cookie},
    {PLAIN_COOKIE, write_plain_cookie},
    {BANNER, write_banner},
    {PIPE_COOKIE, write_pipe_cookie},
}};

constexpr bool generators_follow_display_files() {
  for (std::size_t i = 0; i < GENERATORS.size(); ++i) {
    if (GENERATORS[i].display.name != DISPLAY_FILES[i].name) {
      return false;
    }
  }
  return true;
}
static_assert(generators_follow_display_files(), "one generator a display file, in their order");

}  // namespace

RunMode read_run_mode(Runtime& runtime) {
  constexpr Stage STAGE = Stage::configuration;
  TextReader& configuration = runtime.files.open_input(RUN_MODE_FILE_NUMBER, CONFIGURATION_FILE,
                                                       at(STAGE, Step::open_configuration));
  // A copy: closing the file ends its reader, and the run mode is stored after the close.
  const HeldLine line = copy_line(configuration.read_line(at(STAGE, Step::read_run_mode)),
                                  at(STAGE, Step::read_run_mode));
  runtime.files.close_file(RUN_MODE_FILE_NUMBER, at(STAGE, Step::close_configuration));
  const Single value = store_single(parse_number(line), at(STAGE, Step::store_run_mode));
  if (run_mode_refused(value)) {
    write_console_line(runtime.console, CONFIGURATION_MESSAGE);
    return RunMode{value, false};
  }
  return RunMode{value, true};
}

RunOutcome run_program(Runtime& runtime) {
  for (const std::string_view line : BANNER_LINES) {
    write_console_line(runtime.console, line);
  }
  const RunMode mode = read_run_mode(runtime);
  if (!mode.in_range) {
    return RunOutcome::configuration_error;
  }
  // Each comparison is exact, so a run mode that is not a whole number selects nothing.
  const bool all = singles_equal(mode.value, single_of_whole(RUN_MODE_ALL));
  for (const GeneratorRow& row : GENERATORS) {
    if (all || singles_equal(mode.value, single_of_whole(row.display.run_mode))) {
      row.write(runtime);
    }
  }
  return RunOutcome::completed;
}

}  // namespace quorlith
