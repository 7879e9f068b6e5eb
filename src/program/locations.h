// The places of the program where a run can end with a run-time error, each with the fixed
// number that the report "Error N at pgm-ctr: L" shows as L. A number is the stage times 100
// plus the step: the stage says what the run was doing (reading the run mode, or writing one
// display file), the step what it was doing there. The numbers are part of what the program
// shows its users and never change; a new place takes a new step number.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <vector>

#include "board/board.h"
#include "runtime/run_time_error.h"

namespace quorlith {

enum class Stage : std::uint32_t {
  configuration = 1,  // the driver reads the run mode from "vpq.txt"
  ansi = 2,           // the ANSI generator writes "cookie.ans"
  plain = 3,          // the plain generator writes "cookie.asc"
  banner = 4,         // the banner generator writes "banner.txt"
  pipe = 5,           // the pipe-code generator writes "ren.asc"
};

enum class Step : std::uint32_t {
  open_fortunes = 1,
  open_display = 2,
  open_configuration = 3,
  open_template = 4,
  read_run_mode = 5,
  read_count = 6,
  store_count = 7,
  draw_entry = 8,
  read_template_line = 9,
  write_template_line = 10,
  write_opening_line = 11,
  read_header = 12,
  write_header = 13,
  read_frame = 14,
  write_frame = 15,
  scan_for_entry = 16,
  read_skipped_line = 17,
  read_entry_line = 18,
  write_entry_line = 19,
  write_closing_frame = 20,
  write_closing_code = 21,
  close_fortunes = 22,
  close_display = 23,
  close_configuration = 24,
  close_template = 25,
  store_run_mode = 26,
};

// The generators' stages follow one another in the order of DISPLAY_FILES, from the first.
inline constexpr Stage FIRST_GENERATOR_STAGE = Stage::ansi;
inline constexpr Stage LAST_STAGE = static_cast<Stage>(
    static_cast<std::uint32_t>(FIRST_GENERATOR_STAGE) + DISPLAY_FILES.size() - 1);

// The stage that writes `file`, one of DISPLAY_FILES.
constexpr Stage stage_of(const DisplayFile& file) {
  for (std::size_t i = 0; i < DISPLAY_FILES.size(); ++i) {
    if (DISPLAY_FILES[i].name == file.name) {
      return static_cast<Stage>(static_cast<std::uint32_t>(FIRST_GENERATOR_STAGE) + i);
    }
  }
  return Stage::configuration;
}

// The display file that `stage` writes, or nullptr for the driver's stage.
constexpr const DisplayFile* display_of(Stage stage) {
  const auto first = static_cast<std::uint32_t>(FIRST_GENERATOR_STAGE);
  const auto number = static_cast<std::uint32_t>(stage);
  return number >= first && number - first < DISPLAY_FILES.size() ? &DISPLAY_FILES[number - first]
                                                                  : nullptr;
}

static_assert(stage_of(ANSI_COOKIE) == Stage::ansi && stage_of(PLAIN_COOKIE) == Stage::plain &&
                  stage_of(BANNER) == Stage::banner && stage_of(PIPE_COOKIE) == Stage::pipe &&
                  LAST_STAGE == Stage::pipe,
              "each generator's stage is named for its display file, in their order");

// Bit s stands for stage s.
using StageSet = std::uint32_t;
constexpr StageSet stages(std::initializer_list<Stage> list) {
  StageSet set = 0;
  for (const Stage stage : list) {
    set |= StageSet{1} << static_cast<std::uint32_t>(stage);
  }
  return set;
}
constexpr StageSet generator_stages() {
  StageSet set = 0;
  for (const DisplayFile& file : DISPLAY_FILES) {
    set |= stages({stage_of(file)});
  }
  return set;
}
inline constexpr StageSet GENERATOR_STAGES = generator_stages();

// A step, the stages that have it, what it does and what usually makes it fail. The file a
// step works on is the display file of its stage where the step says "the display file".
struct StepInfo {
  Step step;
  StageSet stages;
  std::string_view file;  // the file the step works on; empty for the stage's display file
  std::string_view what;
  std::string_view usual_cause;
};

inline constexpr std::array<StepInfo, 26> STEPS = {{
    {Step::open_configuration, stages({Stage::configuration}) | GENERATOR_STAGES,
     CONFIGURATION_FILE, "opening the configuration file",
     "the file is missing (53) or cannot be read by the user the board runs as (75)"},
    {Step::read_run_mode, stages({Stage::configuration}) | GENERATOR_STAGES, CONFIGURATION_FILE,
     "reading line 1, the run mode", "the file is empty or begins with a 0x1A byte (62)"},
    {Step::close_configuration, stages({Stage::configuration}) | GENERATOR_STAGES,
     CONFIGURATION_FILE, "closing the configuration file", "a fault of the disk or file system"},
    {Step::store_run_mode, stages({Stage::configuration}), CONFIGURATION_FILE,
     "storing the run mode", "the run mode is too large for a number, such as 1e39 (6)"},
    {Step::open_fortunes, GENERATOR_STAGES, FORTUNE_FILE, "opening the fortune file",
     "the file is missing (53) or cannot be read by the user the board runs as (75)"},
    {Step::open_display, GENERATOR_STAGES, "", "opening the display file for writing",
     "the file is read-only, a directory, or in a directory the board's user cannot write (75)"},
    {Step::open_template, stages({Stage::banner}), BANNER_TEMPLATE_FILE,
     "opening the banner template", "the file is missing (53) or cannot be read (75)"},
    {Step::read_count, GENERATOR_STAGES, FORTUNE_FILE, "reading the count line",
     "the file is empty or begins with a 0x1A byte (62)"},
    {Step::store_count, GENERATOR_STAGES, FORTUNE_FILE, "storing the count",
     "the count is too large for a number, such as 1e39 (6)"},
    {Step::draw_entry, GENERATOR_STAGES, FORTUNE_FILE, "drawing the entry number",
     "nothing a board holds; report it"},
    {Step::read_template_line, stages({Stage::banner}), BANNER_TEMPLATE_FILE,
     "reading the template part", "the template has no line \"*\" to end its template part (62)"},
    {Step::write_template_line, stages({Stage::banner}), "", "writing a template line",
     "the disk is full (61)"},
    {Step::write_opening_line, stages({Stage::ansi, Stage::pipe}), "", "writing the opening line",
     "the disk is full (61)"},
    {Step::read_header, GENERATOR_STAGES, CONFIGURATION_FILE, "reading line 2, the header line",
     "the configuration file has only one line (62)"},
    {Step::write_header, GENERATOR_STAGES, "", "writing the header line", "the disk is full (61)"},
    {Step::read_frame, GENERATOR_STAGES, CONFIGURATION_FILE, "reading line 3, the frame line",
     "the configuration file has only two lines (62)"},
    {Step::write_frame, GENERATOR_STAGES, "", "writing the frame line", "the disk is full (61)"},
    {Step::scan_for_entry, GENERATOR_STAGES, FORTUNE_FILE, "looking for the drawn entry",
     "the count is larger than the number of entries by two or more, or negative (62)"},
    // A count one too large finds its entry's separator, the file's last line, and fails here.
    {Step::read_skipped_line, GENERATOR_STAGES, FORTUNE_FILE,
     "reading the drawn entry's "
     "skipped line",
     "the count is one larger than the number of entries, so the drawn entry's separator is "
     "the one that closes the last entry, and the file ends there (62)"},
    {Step::read_entry_line, GENERATOR_STAGES, FORTUNE_FILE, "reading a line of the drawn entry",
     "the last entry is not closed by a line \"*\" (62)"},
    {Step::write_entry_line, GENERATOR_STAGES, "", "writing a line of the fortune",
     "the disk is full (61)"},
    {Step::write_closing_frame, GENERATOR_STAGES, "", "writing the closing frame line",
     "the disk is full (61)"},
    {Step::write_closing_code, stages({Stage::pipe}), "", "writing the closing code",
     "the disk is full (61)"},
    {Step::close_fortunes, GENERATOR_STAGES, FORTUNE_FILE, "closing the fortune file",
     "a fault of the disk or file system"},
    {Step::close_display, GENERATOR_STAGES, "", "closing the display file",
     "the disk is full (61) or a fault of the disk or file system"},
    {Step::close_template, stages({Stage::banner}), BANNER_TEMPLATE_FILE,
     "closing the banner template", "a fault of the disk or file system"},
}};

constexpr bool has_step(Stage stage, Step step) {
  for (const StepInfo& info : STEPS) {
    if (info.step == step) {
      return (info.stages & (StageSet{1} << static_cast<std::uint32_t>(stage))) != 0;
    }
  }
  return false;
}

// The location of `step` in `stage`. Only a step that the stage has is a place of the program:
// where stage and step are constants, asking for another one does not compile.
constexpr Location at(Stage stage, Step step) {
  if (std::is_constant_evaluated() && !has_step(stage, step)) {
    throw "this stage has no such step";
  }
  return Location{static_cast<std::uint32_t>(stage) * 100 + static_cast<std::uint32_t>(step)};
}

// A place of the program as a sysop looks it up.
struct Place {
  std::uint32_t number;
  std::string_view file;  // the file the failing step worked on
  const StepInfo* step;
};

// Every place of the program, lowest number first.
std::vector<Place> all_places();

// The place numbered `number`, or nullptr when the program has none such.
const Place* find_place(std::uint32_t number);

}  // namespace quorlith
