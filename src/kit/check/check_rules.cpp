#include "kit/check/check_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/check/check_account.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/report_text.h"
#include "platform/board_file_rule.h"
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
    mode = host_float(store_single(parse_number(text), UNREPORTED));
  } catch (const RunTimeError& error) {
    const RunEnd end{error.number, EVERY_RUN_MODE,
                     at(Stage::configuration, Step::store_run_mode).number};
    check.add(Finding::of(CONFIGURATION_FILE, 1, Kind::run_mode_too_large,
                          found::RunEndQuoting{end, text}));
    return;
  }
  const auto add = [&](found::RunModeRead::Kinds kind) {
    check.add(Finding::of(CONFIGURATION_FILE, 1, kind,
                          found::RunModeRead{text, static_cast<double>(mode)}));
  };
  // The program's own test, so that a value not a number slips through it here as there.
  if (run_mode_refused(single_of(mode))) {
    add(Kind::run_mode_out_of_range);
    return;
  }
  if (mode == static_cast<float>(RUN_MODE_NONE) || mode != std::floor(mode)) {
    check.selected = 0;
    add(mode == static_cast<float>(RUN_MODE_NONE)
            ? found::RunModeRead::Kinds(Kind::run_mode_writes_nothing)
            : found::RunModeRead::Kinds(Kind::run_mode_not_whole));
    return;
  }
  check.selected = run_mode_bit(static_cast<int>(mode));
  if (!is_plain_number(text, mode)) {
    add(Kind::run_mode_written_oddly);
  }
}

void check_header_and_frame(Check& check, const BoardFile& file) {
  constexpr std::array<found::Width::Kinds, 2> TOO_WIDE = {Kind::header_too_wide,
                                                           Kind::frame_too_wide};
  constexpr std::array<Step, 2> READ = {Step::read_header, Step::read_frame};
  for (std::size_t i = 1; i < CONFIGURATION_LINES; ++i) {
    if (i < file.lines.size()) {
      if (const std::size_t columns = text_columns(file.lines[i]); columns > SCREEN_COLUMNS) {
        check.add(Finding::of(CONFIGURATION_FILE, i + 1, TOO_WIDE[i - 1], found::Width{columns}));
      }
      continue;
    }
    const RunEnd end{file.end_error, GENERATOR_RUN_MODES,
                     at(check.first_generator_stage(), READ[i - 1]).number};
    check.add(Finding::of(CONFIGURATION_FILE, i + 1, Kind::configuration_line_short,
                          found::RunEndCounting{end, file.lines.size()}));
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
    const RunEnd end{file.open_error, EVERY_RUN_MODE,
                     at(Stage::configuration, Step::open_configuration).number};
    check.add(Finding::of(CONFIGURATION_FILE, 0, Kind::cannot_open, found::RunEndQuoting{end, ""}));
    return;
  }
  check_line_feeds(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  check_utf8(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  if (file.lines.size() < CONFIGURATION_LINES) {
    check_end_of_text(check, CONFIGURATION_FILE, file);
  }
  if (file.lines.empty()) {
    const RunEnd end{file.end_error, EVERY_RUN_MODE,
                     at(Stage::configuration, Step::read_run_mode).number};
    check.add(Finding::of(CONFIGURATION_FILE, 1, Kind::no_run_mode_line, found::RunEnds{end}));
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
          wide.add(Finding::of(BANNER_TEMPLATE_FILE, index + 1, Kind::template_line_too_wide,
                               found::Width{columns}));
        }
        return true;
      });
  if (file.open_error != 0) {
    if (check.affects(TEMPLATE_RUN_MODES)) {
      const RunEnd end{file.open_error, TEMPLATE_RUN_MODES,
                       at(Stage::banner, Step::open_template).number};
      check.add(
          Finding::of(BANNER_TEMPLATE_FILE, 0, Kind::cannot_open, found::RunEndQuoting{end, ""}));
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
  const RunEnd end{file.end_error, TEMPLATE_RUN_MODES,
                   at(Stage::banner, Step::read_template_line).number};
  check.add(Finding::of(BANNER_TEMPLATE_FILE, not_ended ? 0 : file.line_count + 1,
                        not_ended ? found::RunEnds::Kinds(Kind::template_not_ended)
                                  : found::RunEnds::Kinds(Kind::template_reading_stops),
                        found::RunEnds{end}));
}

namespace {

std::string parent_of(const std::string& resolved) {
  const auto slash = resolved.rfind('/');
  return slash == std::string::npos ? std::string() : slash == 0 ? "/" : resolved.substr(0, slash);
}

// The link itself is no fault while what it leads to is a file a run can write.
void warn_of_link(Check& check, const DisplayFile& display, const NameFacts& facts,
                  const std::string& board) {
  const std::string target = facts.leads_to == NameKind::missing ? std::string() : facts.resolved;
  const bool outside_board = !target.empty() && parent_of(target) != board;
  check.add(Finding::of(display.name, 0, Kind::display_is_link,
                        found::LinkTarget{target, outside_board}));
}

// The file system's may_create judges for the process; root passes it wherever the judged
// account may be refused, so with --user the bits of the directory the file would be made in
// judge for that account.
int create_refusal(Check& check, const std::string& target) {
  int code = unless_short_of_memory(check.fs.may_create(target));
  if (!check.judged_by_bits || (code != 0 && code != CODE_ACCESS_DENIED)) {
    return code;
  }
  const std::string parent = parent_of(target);
  NameFacts directory;
  if (unless_short_of_memory(check.fs.look_up_name(parent.empty() ? "." : parent, directory)) !=
          0 ||
      !directory.owner_known) {
    return code;
  }
  return refused_to_user(check, directory, MAY_WRITE | MAY_SEARCH) ? CODE_ACCESS_DENIED : 0;
}

// The directory that holds the last name of the board file `facts` tells of: the board's own
// unless links lead elsewhere.
NameFacts holding_directory(Check& check, const NameFacts& facts) {
  const std::string parent =
      facts.kind == NameKind::symbolic_link ? parent_of(facts.resolved) : std::string();
  NameFacts directory;
  unless_short_of_memory(check.fs.look_up_name(parent.empty() ? "." : parent, directory));
  return directory;
}

bool open_to_others(const Check& check, const NameFacts& directory) {
  return check.user && directory.owner_known && directory.leads_to == NameKind::directory &&
         others_may_write_directory(directory.owner, directory.permissions, check.user->user);
}

// The run's refusal of a screen that has a second name where another account could have made
// it (platform/board_file_rule.h).
bool has_other_names(Check& check, const NameFacts& facts) {
  return facts.leads_to == NameKind::regular_file && facts.names > 1 &&
         hard_link_refusal(facts.names, open_to_others(check, holding_directory(check, facts))) !=
             0;
}

// A display file as a run opens it: the refusals of the board's file rule first, then the
// open for writing itself, through the same call a run makes, which opens neither a device
// nor a FIFO and follows no link the rule refuses; a file that is not there is created.
void check_display_file(Check& check, const DisplayFile& display, const std::string& board) {
  const RunModes modes = run_modes_writing(display);
  const std::uint32_t place = at(stage_of(display), Step::open_display).number;
  const std::string name(display.name);
  NameFacts facts;
  const bool known = unless_short_of_memory(check.fs.look_up_name(name, facts)) == 0;
  if (known) {
    if (const int refusal = open_refusal(check, facts); refusal != 0) {
      const RunEnd end{error_number_for_code(refusal), modes, place};
      if (refusal == CODE_LINK_REFUSED) {
        check.add(Finding::of(display.name, 0, Kind::link_refused, found::RunEnds{end}));
      } else {
        check.add(Finding::of(display.name, 0, Kind::display_not_a_file,
                              found::ScreenNotAFile{end, facts.leads_to}));
      }
      return;
    }
    if (facts.leads_to == NameKind::device) {
      check.add(Finding::of(display.name, 0, Kind::display_not_a_file,
                            found::ScreenNotAFile{std::nullopt, NameKind::device}));
    }
  }
  const bool link = known && facts.kind == NameKind::symbolic_link;
  if (known && has_other_names(check, facts)) {
    const RunEnd end{error_number_for_code(CODE_LINK_REFUSED), modes, place};
    check.add(Finding::of(display.name, 0, Kind::display_has_other_names,
                          found::RunEndCounting{end, facts.names}));
    return;
  }
  int handle = -1;
  const int code = unless_short_of_memory(check.fs.open_board_file(name, BoardOpen::write, handle));
  if (code == CODE_LINK_REFUSED) {
    // The run's own rule, where the look could not tell the names or the directory's owner.
    const RunEnd end{error_number_for_code(code), modes, place};
    check.add(Finding::of(display.name, 0, Kind::display_has_other_names,
                          found::RunEndCounting{end, facts.names}));
    return;
  }
  if (code == 0) {
    std::string_view input;
    const int refused = refusal_as_input(check.fs, handle, INPUT_FILES, &input);
    check.fs.close(handle);
    unless_short_of_memory(refused);
    if (refused_to_user(check, facts, MAY_WRITE)) {
      const RunEnd end{error_number_for_code(CODE_ACCESS_DENIED), modes, place};
      check.add(Finding::of(display.name, 0, Kind::cannot_open_for_writing, found::RunEnds{end}));
    } else if (refused == CODE_SHARING_VIOLATION) {
      const RunEnd end{error_number_for_code(refused), modes, place};
      check.add(Finding::of(display.name, 0, Kind::display_is_input,
                            found::RunEndQuoting{end, std::string(input)}));
    } else if (refused != 0) {
      const RunEnd end{error_number_for_code(refused), modes, place};
      check.add(Finding::of(display.name, 0, Kind::display_not_identified, found::RunEnds{end}));
    } else if (link) {
      warn_of_link(check, display, facts, board);
    }
    return;
  }
  if (code != CODE_FILE_NOT_FOUND) {
    const RunEnd end{error_number_for_code(code), modes, place};
    check.add(Finding::of(display.name, 0, Kind::cannot_open_for_writing, found::RunEnds{end}));
    return;
  }
  // A run creates the file, where the links lead when they lead nowhere yet.
  const std::string& target = facts.resolved.empty() ? name : facts.resolved;
  if (const int refused = create_refusal(check, target);
      refused != 0 && refused != FAILED_WITHOUT_CODE) {
    const RunEnd end{error_number_for_code(refused), modes, place};
    check.add(Finding::of(display.name, 0, Kind::cannot_create, found::RunEnds{end}));
  } else if (link) {
    warn_of_link(check, display, facts, board);
  }
}

// A board directory that another account may write lets that account put links or FIFOs in
// place of the board's files. The owner may always change the directory's bits; root is
// trusted as by the link rule; a group's write counts unless the directory is the judged
// account's own, whose group is taken to be its own too.
void check_directory_writers(Check& check, const NameFacts& board) {
  if (!open_to_others(check, board)) {
    return;
  }
  check.add(Finding::of(
      board.resolved, 0, Kind::directory_open_to_others,
      found::DirectoryWriters{board.owner, board.permissions, check.user->user, "", ""}));
}

// The screens' lock file of the board's directory, which a run opens for writing by the
// board's file rule before it empties its first display file; one that is not there is made.
// The finding names the place of the first display file that the run modes selected write.
void check_lock_file(Check& check) {
  const DisplayFile* first = nullptr;
  RunModes modes = 0;
  for (const DisplayFile& display : DISPLAY_FILES) {
    if (check.affects(run_modes_writing(display))) {
      first = first == nullptr ? &display : first;
      modes |= run_modes_writing(display);
    }
  }
  const std::string name(DISPLAY_LOCK_FILE);
  NameFacts facts;
  if (first == nullptr || unless_short_of_memory(check.fs.look_up_name(name, facts)) != 0 ||
      facts.kind == NameKind::missing) {
    return;
  }
  int refusal = open_refusal(check, facts);
  if (refusal == 0 && refused_to_user(check, facts, MAY_WRITE)) {
    refusal = CODE_ACCESS_DENIED;
  }
  if (refusal == 0 && !check.judged_by_bits) {
    int handle = -1;
    refusal = unless_short_of_memory(check.fs.open_board_file(name, BoardOpen::write, handle));
    if (refusal == 0) {
      check.fs.close(handle);
    }
  }
  if (refusal == CODE_FILE_NOT_FOUND) {
    return;  // gone since the look: a run makes it
  }
  if (refusal != 0) {
    const RunEnd end{error_number_for_code(refusal), modes,
                     at(stage_of(*first), Step::open_display).number};
    const NameKind what = refusal == CODE_LINK_REFUSED ? NameKind::symbolic_link : facts.leads_to;
    check.add(Finding::of(name, 0, Kind::lock_file_refused, found::RunEndByName{end, what}));
    return;
  }
  constexpr std::uint32_t READ_BITS = 0444;
  if (facts.owner_known && (facts.permissions & READ_BITS) != 0) {
    check.add(Finding::of(name, 0, Kind::lock_file_readable, found::LockBits{facts.permissions}));
  }
}

}  // namespace

void check_display_files(Check& check) {
  NameFacts board;
  if (unless_short_of_memory(check.fs.look_up_name(".", board)) == 0) {
    check_directory_writers(check, board);
  }
  for (const DisplayFile& display : DISPLAY_FILES) {
    if (check.affects(run_modes_writing(display))) {
      check_display_file(check, display, board.resolved);
    }
  }
  check_lock_file(check);
}

}  // namespace quorlith
