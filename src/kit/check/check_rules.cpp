#include "kit/check/check_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/common/report_text.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// Findings of one kind in one file that are listed one by one; the rest are summed up.
constexpr std::size_t MOST_LISTED = 5;
constexpr RunModes TEMPLATE_RUN_MODES = run_modes_writing(BANNER);
constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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
    Finding& finding = check.add(CONFIGURATION_FILE, 1, Kind::run_mode_too_large, true);
    finding.text = text;
    finding.error = error.number;
    finding.modes = EVERY_RUN_MODE;
    finding.place = at(Stage::configuration, Step::store_run_mode).number;
    return;
  }
  const auto add = [&](Kind kind, bool fails) {
    Finding& finding = check.add(CONFIGURATION_FILE, 1, kind, fails);
    finding.text = text;
    finding.number = static_cast<double>(mode);
  };
  // Written as two tests, as the program makes them, so that no value slips through both.
  if (static_cast<float>(LOWEST_RUN_MODE) > mode || static_cast<float>(HIGHEST_RUN_MODE) < mode) {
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
        check.add(CONFIGURATION_FILE, i + 1, TOO_WIDE[i - 1], false).amount = columns;
      }
      continue;
    }
    Finding& finding = check.add(CONFIGURATION_FILE, i + 1, Kind::configuration_line_short,
                                 check.affects(GENERATOR_RUN_MODES));
    finding.error = file.end_error;
    finding.modes = GENERATOR_RUN_MODES;
    finding.amount = file.lines.size();
    finding.place = at(check.first_generator_stage(), READ[i - 1]).number;
    return;
  }
}

}  // namespace

Stage Check::first_generator_stage() const {
  for (const DisplayFile& display : DISPLAY_FILES) {
    if (affects(run_modes_writing(display))) {
      return stage_of(display);
    }
  }
  return stage_of(DISPLAY_FILES.front());
}

Finding& Check::add(std::string_view file, std::size_t line, Kind kind, bool fails) {
  Finding finding;
  finding.file = std::string(file);
  finding.line = static_cast<std::uint32_t>(line);
  finding.kind = kind;
  finding.severity = fails ? Severity::fails : Severity::warns;
  findings.push_back(std::move(finding));
  return findings.back();
}

void Listed::add(Finding finding) {
  if (kept_.size() <= MOST_LISTED) {
    kept_.push_back(std::move(finding));
  }
  ++total_;
}

void Listed::report(Check& check) {
  if (total_ > kept_.size()) {
    kept_.back().later_lines = total_ - kept_.size();
  }
  for (Finding& finding : kept_) {
    check.findings.push_back(std::move(finding));
  }
  kept_.clear();
}

void add_listed(Check& check, std::vector<Finding> findings) {
  Listed listed;
  for (Finding& finding : findings) {
    listed.add(std::move(finding));
  }
  listed.report(check);
}

void check_end_of_text(Check& check, std::string_view name, const BoardFile& file) {
  // A closing 0x1A, as DOS editors leave it, hides nothing.
  if (file.end_of_text_line == 0 || !file.text_after_end) {
    return;
  }
  Finding& finding = check.add(name, file.end_of_text_line, Kind::hidden_by_end_of_text, false);
  finding.amount = file.bytes_after_end;
  finding.other_amount = file.more_after_end ? 1 : 0;
}

void LineFeedScan::see(std::size_t index, const std::string& line) {
  if (line.find('\n') == std::string::npos) {
    return;
  }
  if (first != ALL_LINES) {
    ++others;
    return;
  }
  first = index;
  amount = static_cast<std::uint64_t>(std::count(line.begin(), line.end(), '\n'));
}

void LineFeedScan::report(Check& check, std::string_view name) const {
  if (first == ALL_LINES) {
    return;
  }
  Finding& finding = check.add(name, first + 1, Kind::line_feeds, false);
  finding.amount = amount;
  finding.other_amount = others;
}

void check_line_feeds(Check& check, std::string_view name, const std::vector<std::string>& lines,
                      std::size_t count) {
  LineFeedScan scan;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
    scan.see(i, lines[i]);
  }
  scan.report(check, name);
}

void Utf8Scan::see(std::size_t index, const std::string& line) {
  std::string_view text = line;
  if (index == 0 && text.substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
    byte_order_mark = true;
    text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  }
  if (!is_utf8_text(text)) {
    return;
  }
  if (first == ALL_LINES) {
    first = index;
  } else {
    ++others;
  }
}

void Utf8Scan::report(Check& check, std::string_view name) const {
  if (byte_order_mark) {
    check.add(name, 1, Kind::byte_order_mark, false);
  }
  if (first != ALL_LINES) {
    check.add(name, first + 1, Kind::utf8_text, false).other_amount = others;
  }
}

void see_look_alike(Listed& listed, std::string_view name, std::size_t index,
                    const std::string& line) {
  if (looks_like_separator(line)) {
    Finding finding;
    finding.file = std::string(name);
    finding.line = static_cast<std::uint32_t>(index + 1);
    finding.kind = Kind::separator_look_alike;
    finding.text = line;
    listed.add(std::move(finding));
  }
}

void check_look_alikes(Check& check, std::string_view name, const std::vector<std::string>& lines,
                       std::size_t begin, std::size_t end) {
  Listed look_alikes;
  for (std::size_t i = begin; i < end; ++i) {
    see_look_alike(look_alikes, name, i, lines[i]);
  }
  look_alikes.report(check);
}

// ---- vpq.txt ---------------------------------------------------------------------------

void check_configuration(Check& check) {
  if (!check_readable(check, CONFIGURATION_FILE, EVERY_RUN_MODE,
                      at(Stage::configuration, Step::open_configuration).number)) {
    return;
  }
  const BoardFile file = read_board_file(check.fs, CONFIGURATION_FILE, CONFIGURATION_LINES);
  if (file.open_error != 0) {
    Finding& finding = check.add(CONFIGURATION_FILE, 0, Kind::cannot_open, true);
    finding.error = file.open_error;
    finding.modes = EVERY_RUN_MODE;
    finding.place = at(Stage::configuration, Step::open_configuration).number;
    return;
  }
  check_line_feeds(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  Utf8Scan utf8;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    utf8.see(i, file.lines[i]);
  }
  utf8.report(check, CONFIGURATION_FILE);
  if (file.lines.size() < CONFIGURATION_LINES) {
    check_end_of_text(check, CONFIGURATION_FILE, file);
  }
  if (file.lines.empty()) {
    Finding& finding = check.add(CONFIGURATION_FILE, 1, Kind::no_run_mode_line, true);
    finding.error = file.end_error;
    finding.modes = EVERY_RUN_MODE;
    finding.place = at(Stage::configuration, Step::read_run_mode).number;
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
  // Nothing after the separator line that ends the template part is ever read.
  const BoardFile file =
      read_board_file(check.fs, BANNER_TEMPLATE_FILE, ALL_LINES, ALL_LINES,
                      [](std::size_t, const std::string& line) { return !is_separator(line); });
  const bool fails = check.affects(TEMPLATE_RUN_MODES);
  if (file.open_error != 0) {
    if (fails) {
      Finding& finding = check.add(BANNER_TEMPLATE_FILE, 0, Kind::cannot_open, true);
      finding.error = file.open_error;
      finding.modes = TEMPLATE_RUN_MODES;
      finding.place = at(Stage::banner, Step::open_template).number;
    }
    return;
  }
  const auto separator = std::find_if(file.lines.begin(), file.lines.end(), is_separator);
  const auto part_length = static_cast<std::size_t>(separator - file.lines.begin());
  check_line_feeds(check, BANNER_TEMPLATE_FILE, file.lines, part_length);
  check_look_alikes(check, BANNER_TEMPLATE_FILE, file.lines, 0, part_length);
  Utf8Scan utf8;
  for (std::size_t i = 0; i < part_length; ++i) {
    utf8.see(i, file.lines[i]);
  }
  utf8.report(check, BANNER_TEMPLATE_FILE);
  std::vector<Finding> wide;
  for (std::size_t i = 0; i < part_length; ++i) {
    if (const std::size_t columns = text_columns(file.lines[i]); columns > SCREEN_COLUMNS) {
      Finding finding;
      finding.file = std::string(BANNER_TEMPLATE_FILE);
      finding.line = static_cast<std::uint32_t>(i + 1);
      finding.kind = Kind::template_line_too_wide;
      finding.amount = columns;
      wide.push_back(std::move(finding));
    }
  }
  add_listed(check, std::move(wide));
  if (separator != file.lines.end()) {
    return;
  }
  check_end_of_text(check, BANNER_TEMPLATE_FILE, file);
  const bool not_ended = file.end_error == ERROR_READ_PAST_END;
  Finding& finding =
      check.add(BANNER_TEMPLATE_FILE, not_ended ? 0 : file.lines.size() + 1,
                not_ended ? Kind::template_not_ended : Kind::template_reading_stops, fails);
  finding.error = file.end_error;
  finding.modes = TEMPLATE_RUN_MODES;
  finding.place = at(Stage::banner, Step::read_template_line).number;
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

void check_display_file(Check& check, const DisplayFile& display, const std::string& board) {
  const RunModes modes = run_modes_writing(display);
  const std::uint32_t place = at(stage_of(display), Step::open_display).number;
  const std::string name(display.name);
  NameFacts facts;
  const bool known = check.fs.look_up_name(name, facts) == 0;
  if (known && facts.kind == NameKind::symbolic_link) {
    Finding& finding = check.add(display.name, 0, Kind::display_is_link, false);
    finding.text = facts.resolved;
    finding.amount = !facts.resolved.empty() && parent_of(facts.resolved) != board ? 1 : 0;
  }
  if (known && (facts.leads_to == NameKind::fifo || facts.leads_to == NameKind::device)) {
    // Not probed: opening a FIFO that a process reads would end that reader's input.
    check.add(display.name, 0, Kind::display_not_a_file, false).name_kind = facts.leads_to;
    return;
  }
  if (known && facts.leads_to == NameKind::missing) {
    const std::string& target = facts.resolved.empty() ? name : facts.resolved;
    if (const int code = check.fs.may_create(target); code != 0 && code != FAILED_WITHOUT_CODE) {
      Finding& finding = check.add(display.name, 0, Kind::cannot_create, true);
      finding.error = error_number_for_code(code);
      finding.modes = modes;
      finding.place = place;
    }
    return;
  }
  int handle = -1;
  const int code = check.fs.open_write(name, handle);
  if (code == 0) {
    if (const std::string_view input = input_it_is(check.fs, handle); !input.empty()) {
      Finding& finding = check.add(display.name, 0, Kind::display_is_input, true);
      finding.text = std::string(input);
      finding.error = error_number_for_code(CODE_SHARING_VIOLATION);
      finding.modes = modes;
      finding.place = place;
    }
    check.fs.close(handle);
  } else if (code != CODE_FILE_NOT_FOUND) {
    Finding& finding = check.add(display.name, 0, Kind::cannot_open_for_writing, true);
    finding.error = error_number_for_code(code);
    finding.modes = modes;
    finding.place = place;
  }
}

}  // namespace

bool check_readable(Check& check, std::string_view name, RunModes modes, std::uint32_t place) {
  NameFacts facts;
  if (check.fs.look_up_name(std::string(name), facts) != 0 ||
      (facts.leads_to != NameKind::fifo && facts.leads_to != NameKind::device)) {
    return true;
  }
  if (check.affects(modes)) {
    Finding& finding = check.add(name, 0, Kind::input_not_a_file, true);
    finding.name_kind = facts.leads_to;
    finding.modes = modes;
    finding.place = place;
  }
  return false;
}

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
