#include "kit/check/check_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/check/check_account.h"
#include "kit/common/report_text.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr RunModes TEMPLATE_RUN_MODES = run_modes_writing(BANNER);

// True when the line gives its whole number plainly: digits, then nothing or a blank.
bool is_plain_number(std::string_view text, float value) {
  const auto start = text.find_first_not_of(" \t\n");
  text = start == std::string_view::npos ? std::string_view() : text.substr(start);
  const auto end = text.find_first_not_of("0123456789");
  const std::string_view digits = text.substr(0, end);
  const bool ends_plainly =
      end == std::string_view::npos || text[end] == ' ' || text[end] == '\t' || text[end] == '\n';
  return ends_plainly && digits == number_text(static_cast<double>(value));
}

void check_run_mode(Check& check, const std::string& text) {
  float mode = 0.0F;
  try {
    mode = store_single(parse_number(text), UNREPORTED);
  } catch (const RunTimeError& error) {
    check
        .add_run_end(CONFIGURATION_FILE, 1, Kind::run_mode_too_large,
                     RunEnd{error.number, EVERY_RUN_MODE,
                            at(Stage::configuration, Step::store_run_mode).number})
        .text = text;
    return;
  }
  const auto add = [&](Kind kind, bool fails) {
    Finding& finding = check.add(CONFIGURATION_FILE, 1, kind, fails);
    finding.text = text;
    finding.number = static_cast<double>(mode);
  };
  // The program's own test, so that a value not a number slips through it here as there.
  if (run_mode_refused(mode)) {
    add(Kind::run_mode_out_of_range, true);
    return;
  }
  if (mode == static_cast<float>(RUN_MODE_NONE) || mode != std::floor(mode)) {
    check.selected = 0;
    add(mode == static_cast<float>(RUN_MODE_NONE) ? Kind::run_mode_writes_nothing
                                                  : Kind::run_mode_not_whole,
        false);
    return;
  }
  check.selected = run_mode_bit(static_cast<int>(mode));
  if (!is_plain_number(text, mode)) {
    add(Kind::run_mode_written_oddly, false);
  }
}

void check_header_and_frame(Check& check, const BoardFile& file) {
  constexpr std::array<Kind, 2> TOO_WIDE = {Kind::header_too_wide, Kind::frame_too_wide};
  constexpr std::array<Step, 2> READ = {Step::read_header, Step::read_frame};
  for (std::size_t i = 1; i < CONFIGURATION_LINES; ++i) {
    if (i < file.lines.size()) {
      if (const std::size_t columns = text_columns(file.lines[i]); columns > SCREEN_COLUMNS) {
        check.add(CONFIGURATION_FILE, i + 1, TOO_WIDE[i - 1], false).columns = columns;
      }
      continue;
    }
    check
        .add_run_end(CONFIGURATION_FILE, i + 1, Kind::configuration_line_short,
                     RunEnd{file.end_error, GENERATOR_RUN_MODES,
                            at(check.first_generator_stage(), READ[i - 1]).number})
        .lines = file.lines.size();
    return;
  }
}

}  // namespace

// ---- vpq.txt ---------------------------------------------------------------------------

void check_configuration(Check& check) {
  if (!check_readable(check, CONFIGURATION_FILE, EVERY_RUN_MODE,
                      at(Stage::configuration, Step::open_configuration).number)) {
    return;
  }
  const BoardFile file = read_board_file(check.fs, CONFIGURATION_FILE, CONFIGURATION_LINES);
  if (file.open_error != 0) {
    check.add_run_end(CONFIGURATION_FILE, 0, Kind::cannot_open,
                      RunEnd{file.open_error, EVERY_RUN_MODE,
                             at(Stage::configuration, Step::open_configuration).number});
    return;
  }
  check_line_feeds(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  check_utf8(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  if (file.lines.size() < CONFIGURATION_LINES) {
    check_end_of_text(check, CONFIGURATION_FILE, file);
  }
  if (file.lines.empty()) {
    check.add_run_end(CONFIGURATION_FILE, 1, Kind::no_run_mode_line,
                      RunEnd{file.end_error, EVERY_RUN_MODE,
                             at(Stage::configuration, Step::read_run_mode).number});
    return;
  }
  check_run_mode(check, file.lines[0]);
  check_header_and_frame(check, file);
}

// ---- info.bbs and the display files ----------------------------------------------------

void check_template(Check& check) {
  if (!check_readable(check, BANNER_TEMPLATE_FILE, TEMPLATE_RUN_MODES,
                      at(Stage::banner, Step::open_template).number)) {
    return;
  }
  // Nothing after the separator line that ends the template part is ever read. The scans
  // see each line as it is read and keep only what they list, so a template of any size is
  // checked in the memory of a small one.
  LineFeedScan line_feeds;
  Utf8Scan utf8;
  Listed look_alikes;
  Listed wide;
  bool ended = false;
  const BoardFile file = read_board_file(
      check.fs, BANNER_TEMPLATE_FILE, ALL_LINES, 0,
      [&](std::size_t index, const std::string& line) {
        if (is_separator(line)) {
          ended = true;
          return false;
        }
        line_feeds.see(index, line);
        see_look_alike(look_alikes, BANNER_TEMPLATE_FILE, index, line);
        utf8.see(index, line);
        if (const std::size_t columns = text_columns(line); columns > SCREEN_COLUMNS) {
          Finding finding =
              listed_finding(BANNER_TEMPLATE_FILE, index + 1, Kind::template_line_too_wide);
          finding.columns = columns;
          wide.add(std::move(finding));
        }
        return true;
      });
  if (file.open_error != 0) {
    if (check.affects(TEMPLATE_RUN_MODES)) {
      check.add_run_end(BANNER_TEMPLATE_FILE, 0, Kind::cannot_open,
                        RunEnd{file.open_error, TEMPLATE_RUN_MODES,
                               at(Stage::banner, Step::open_template).number});
    }
    return;
  }
  line_feeds.report(check, BANNER_TEMPLATE_FILE);
  look_alikes.report(check);
  utf8.report(check, BANNER_TEMPLATE_FILE);
  wide.report(check);
  if (ended) {
    return;
  }
  check_end_of_text(check, BANNER_TEMPLATE_FILE, file);
  const bool not_ended = file.end_error == ERROR_READ_PAST_END;
  check.add_run_end(BANNER_TEMPLATE_FILE, not_ended ? 0 : file.line_count + 1,
                    not_ended ? Kind::template_not_ended : Kind::template_reading_stops,
                    RunEnd{file.end_error, TEMPLATE_RUN_MODES,
                           at(Stage::banner, Step::read_template_line).number});
}

namespace {

std::string parent_of(const std::string& resolved) {
  const auto slash = resolved.rfind('/');
  return slash == std::string::npos ? std::string() : slash == 0 ? "/" : resolved.substr(0, slash);
}

// The program refuses to empty a display file that is one of the board's inputs under
// another name; the same question, asked the same way.
std::string_view input_it_is(FileSystem& fs, int handle) {
  FileId display;
  if (fs.identify_handle(handle, display) != 0) {
    return {};
  }
  for (const std::string_view input : {CONFIGURATION_FILE, FORTUNE_FILE, BANNER_TEMPLATE_FILE}) {
    FileId id;
    if (fs.identify_name(std::string(input), id) == 0 && id == display) {
      return input;
    }
  }
  return {};
}

// Whether a run can create the missing display file `name` whose facts are `facts`: the
// program's own open first, for a dangling link that it would refuse to pass, then the
// directory the file would be made in.
void check_creatable(Check& check, const DisplayFile& display, const NameFacts& facts,
                     const RunEnd& end) {
  const std::string name(display.name);
  int handle = -1;
  int code = check.fs.open_board_file(name, BoardOpen::write, handle);
  if (code == 0) {
    check.fs.close(handle);  // made meanwhile: a run now finds it, as it would any file
    return;
  }
  if (code == CODE_LINK_REFUSED) {
    check.add_run_end(display.name, 0, Kind::cannot_open_for_writing,
                      RunEnd{error_number_for_code(code), end.modes, end.place});
    return;
  }
  const std::string& target = facts.resolved.empty() ? name : facts.resolved;
  code = check.fs.may_create(target);
  // The file system's call judges for the process; root passes it wherever the board's own
  // account may be refused, so the directory's bits judge for that account.
  NameFacts directory;
  if (check.user != nullptr && (code == 0 || code == CODE_ACCESS_DENIED) &&
      check.fs.look_up_name(parent_of(target).empty() ? "." : parent_of(target), directory) == 0 &&
      directory.owner.known) {
    code = refused_to_user(check, directory.owner, MAY_WRITE | MAY_SEARCH) ? CODE_ACCESS_DENIED : 0;
  }
  if (code != 0 && code != FAILED_WITHOUT_CODE) {
    check.add_run_end(display.name, 0, Kind::cannot_create,
                      RunEnd{error_number_for_code(code), end.modes, end.place});
  }
}

void check_display_file(Check& check, const DisplayFile& display, const std::string& board) {
  const RunModes modes = run_modes_writing(display);
  const std::uint32_t place = at(stage_of(display), Step::open_display).number;
  const std::string name(display.name);
  NameFacts facts;
  const bool known = check.fs.look_up_name(name, facts) == 0;
  if (known && facts.kind == NameKind::symbolic_link) {
    Finding& finding = check.add(display.name, 0, Kind::display_is_link, false);
    finding.text = facts.resolved;
    finding.outside_board = !facts.resolved.empty() && parent_of(facts.resolved) != board;
  }
  if (known && (facts.leads_to == NameKind::fifo || facts.leads_to == NameKind::device)) {
    // Not probed: opening a FIFO that a process reads would end that reader's input.
    check.add(display.name, 0, Kind::display_not_a_file, false).name_kind = facts.leads_to;
    return;
  }
  if (known && facts.leads_to == NameKind::missing) {
    check_creatable(check, display, facts, RunEnd{0, modes, place});
    return;
  }
  // The run's own open, so that a link it would not pass is refused here as there.
  int handle = -1;
  int code = check.fs.open_board_file(name, BoardOpen::write, handle);
  if (code == 0) {
    const std::string_view input = input_it_is(check.fs, handle);
    check.fs.close(handle);
    if (refused_to_user(check, facts.owner, MAY_WRITE)) {
      code = CODE_ACCESS_DENIED;
    } else if (!input.empty()) {
      check
          .add_run_end(display.name, 0, Kind::display_is_input,
                       RunEnd{error_number_for_code(CODE_SHARING_VIOLATION), modes, place})
          .text = std::string(input);
    }
  }
  if (code != 0 && code != CODE_FILE_NOT_FOUND) {
    check.add_run_end(display.name, 0, Kind::cannot_open_for_writing,
                      RunEnd{error_number_for_code(code), modes, place});
  }
}

}  // namespace

void check_display_files(Check& check) {
  NameFacts board;
  check.fs.look_up_name(".", board);
  for (const DisplayFile& display : DISPLAY_FILES) {
    if (check.affects(run_modes_writing(display))) {
      check_display_file(check, display, board.resolved);
    }
  }
}

}  // namespace quorlith
