// The places of the program where a run can end with a run-time error, each with the fixed
// number that the report "Error N at pgm-ctr: L" shows as L. A number is made of a stage and a
// step (Location): the stage says what the run was doing (reading the run mode, or writing one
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

// A set of run-time error numbers, 1 to 255.
class ErrorSet {
 public:
  constexpr ErrorSet() = default;
  constexpr ErrorSet(std::initializer_list<std::uint32_t> numbers) {
    for (const std::uint32_t number : numbers) {
      words_[number / 64] |= std::uint64_t{1} << (number % 64);
    }
  }
  constexpr bool has(std::uint32_t number) const {
    return number < 256 && (words_[number / 64] >> (number % 64) & 1) != 0;
  }
  constexpr bool empty() const { return *this == ErrorSet(); }
  friend constexpr ErrorSet operator|(ErrorSet a, const ErrorSet& b) {
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
      a.words_[i] |= b.words_[i];
    }
    return a;
  }
  friend constexpr bool operator==(const ErrorSet&, const ErrorSet&) = default;
  // The numbers, lowest first.
  std::vector<std::uint32_t> numbers() const;

 private:
  std::array<std::uint64_t, 4> words_{};
};

// What a failed call of the file system ends a run with: each failure the host reports, as
// the DOS code table turns it into a number. The hosts' file calls never meet DOS's damaged
// memory control blocks, drive letters, unit numbers, moves across devices or printers, so
// 242, 68, 74 and 27 are not among them.
inline constexpr ErrorSet FILE_SYSTEM_ERRORS = {ERROR_OUT_OF_MEMORY,  ERROR_INTERNAL,
                                                ERROR_FILE_NOT_FOUND, ERROR_GENERAL_FAILURE,
                                                ERROR_TOO_MANY_FILES, ERROR_PROTECTED_OR_IN_USE,
                                                ERROR_DISK_NOT_READY, ERROR_DEVICE_IO,
                                                ERROR_ACCESS_DENIED,  ERROR_PATH_NOT_FOUND};
// An open also takes memory for its entry and the file's name; the file table's own refusals
// (a number already open, a bad name) never meet the program's fixed numbers and names. An
// open refuses a board file whose name passes through another account's link (65) and one
// that is a device, a FIFO or a socket (68), before anything is written.
inline constexpr ErrorSet OPEN_ERRORS =
    FILE_SYSTEM_ERRORS | ErrorSet{ERROR_LINK_REFUSED, ERROR_DEVICE_UNAVAILABLE};
// A read also meets the end of the file, a line too long and a line that cannot be held.
inline constexpr ErrorSet READ_ERRORS =
    FILE_SYSTEM_ERRORS | ErrorSet{ERROR_LINE_TOO_LONG, ERROR_READ_PAST_END};
// A write also meets a file system that takes fewer bytes than it is given.
inline constexpr ErrorSet WRITE_ERRORS = FILE_SYSTEM_ERRORS | ErrorSet{ERROR_DISK_FULL};
// A close only asks the file system: a full disk that a network file system tells only at the
// close comes as its general failure, never as a short write.
inline constexpr ErrorSet CLOSE_ERRORS = FILE_SYSTEM_ERRORS;
// Storing a converted number meets only the overflow.
inline constexpr ErrorSet STORE_ERRORS = {ERROR_OVERFLOW};

// A step, the stages that have it, the file it works on and every error it can end a run with.
// What the sysop reads about each step is the kit's (kit/check/step_prose.h): the program
// shows only the numbers.
struct StepInfo {
  Step step;
  StageSet stages;
  std::string_view file;  // the file the step works on; empty for the stage's display file
  ErrorSet errors;        // every error a run can end with at this step
};

inline constexpr std::array<StepInfo, 26> STEPS = {{
    {Step::open_configuration, stages({Stage::configuration}) | GENERATOR_STAGES,
     CONFIGURATION_FILE, OPEN_ERRORS},
    {Step::read_run_mode, stages({Stage::configuration}) | GENERATOR_STAGES, CONFIGURATION_FILE,
     READ_ERRORS},
    {Step::close_configuration, stages({Stage::configuration}) | GENERATOR_STAGES,
     CONFIGURATION_FILE, CLOSE_ERRORS},
    {Step::store_run_mode, stages({Stage::configuration}), CONFIGURATION_FILE, STORE_ERRORS},
    {Step::open_fortunes, GENERATOR_STAGES, FORTUNE_FILE, OPEN_ERRORS},
    {Step::open_display, GENERATOR_STAGES, "", OPEN_ERRORS},
    {Step::open_template, stages({Stage::banner}), BANNER_TEMPLATE_FILE, OPEN_ERRORS},
    {Step::read_count, GENERATOR_STAGES, FORTUNE_FILE, READ_ERRORS},
    {Step::store_count, GENERATOR_STAGES, FORTUNE_FILE, STORE_ERRORS},
    // The draw takes no memory and its entry number never exceeds the count, so no run ends
    // there; its place stays, since the program hands it to the draw.
    {Step::draw_entry, GENERATOR_STAGES, FORTUNE_FILE, {}},
    {Step::read_template_line, stages({Stage::banner}), BANNER_TEMPLATE_FILE, READ_ERRORS},
    {Step::write_template_line, stages({Stage::banner}), "", WRITE_ERRORS},
    {Step::write_opening_line, stages({Stage::ansi, Stage::pipe}), "", WRITE_ERRORS},
    {Step::read_header, GENERATOR_STAGES, CONFIGURATION_FILE, READ_ERRORS},
    {Step::write_header, GENERATOR_STAGES, "", WRITE_ERRORS},
    {Step::read_frame, GENERATOR_STAGES, CONFIGURATION_FILE, READ_ERRORS},
    {Step::write_frame, GENERATOR_STAGES, "", WRITE_ERRORS},
    {Step::scan_for_entry, GENERATOR_STAGES, FORTUNE_FILE, READ_ERRORS},
    {Step::read_skipped_line, GENERATOR_STAGES, FORTUNE_FILE, READ_ERRORS},
    {Step::read_entry_line, GENERATOR_STAGES, FORTUNE_FILE, READ_ERRORS},
    {Step::write_entry_line, GENERATOR_STAGES, "", WRITE_ERRORS},
    {Step::write_closing_frame, GENERATOR_STAGES, "", WRITE_ERRORS},
    {Step::write_closing_code, stages({Stage::pipe}), "", WRITE_ERRORS},
    {Step::close_fortunes, GENERATOR_STAGES, FORTUNE_FILE, CLOSE_ERRORS},
    {Step::close_display, GENERATOR_STAGES, "", CLOSE_ERRORS},
    {Step::close_template, stages({Stage::banner}), BANNER_TEMPLATE_FILE, CLOSE_ERRORS},
}};

// A step's number stays below a stage's width, so that a location tells its stage and step.
constexpr bool steps_fit_a_stage() {
  for (const StepInfo& info : STEPS) {
    if (static_cast<std::uint32_t>(info.step) >= Location::STAGE_WIDTH) {
      return false;
    }
  }
  return true;
}
static_assert(steps_fit_a_stage(), "every step number fits below a stage's width");

constexpr bool has_step(Stage stage, Step step) {
  for (const StepInfo& info : STEPS) {
    if (info.step == step) {
      return (info.stages & (StageSet{1} << static_cast<std::uint32_t>(stage))) != 0;
    }
  }
  return false;
}

// Not constexpr: reached in a constant evaluation, it stops the compile.
inline void this_stage_has_no_such_step() {}

// The location of `step` in `stage`. Only a step that the stage has is a place of the program:
// where stage and step are constants, asking for another one does not compile.
constexpr Location at(Stage stage, Step step) {
  if (std::is_constant_evaluated() && !has_step(stage, step)) {
    this_stage_has_no_such_step();
  }
  return Location{static_cast<std::uint32_t>(stage) * Location::STAGE_WIDTH +
                  static_cast<std::uint32_t>(step)};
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
