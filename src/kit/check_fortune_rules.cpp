// The rules for "fortunes.dat". An entry's fate follows from the positions of the separator
// lines alone (where_copy_fortune_stops), which the draw analysis asks for each entry number
// that the day's ticks draw.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "kit/check_draw.h"
#include "kit/check_rules.h"
#include "kit/report_text.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"

namespace quorlith {
namespace {

constexpr std::string_view UNIX_SEPARATOR_LINE = "%";

Finding listed_finding(Kind kind, std::size_t line) {
  Finding finding;
  finding.file = std::string(FORTUNE_FILE);
  finding.line = static_cast<std::uint32_t>(line);
  finding.kind = kind;
  return finding;
}

// What about the count line itself is not plain, if anything.
Kind count_kind(const std::string& text, float count, std::size_t entries) {
  // The first test that hits wins, so a count of -2.5 is reported as negative, not as fractional.
  if (count == 0.0F) {
    // A zero value is split by its first character that is not blank: with none the line is empty,
    // with a letter as in "abc" it is not a number, and with a digit, sign, point or & it reads as
    // zero.
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos) {
      return Kind::count_empty;
    }
    if (std::string_view("0123456789+-.&").find(text[start]) == std::string_view::npos) {
      return Kind::count_not_a_number;
    }
    return Kind::count_reads_as_zero;
  }
  if (count < 0.0F) {
    return Kind::count_negative;
  }
  if (count != std::floor(count)) {
    return Kind::count_not_whole;
  }
  // Both sides are widened to double, since turning a large `entries` into a float could round it
  // to a neighbouring count.
  if (static_cast<double>(count) != static_cast<double>(entries)) {
    return Kind::count_differs_from_entries;
  }
  // Provisional: the count is plain, and check_count drops the finding unless some entry goes
  // undrawn.
  return Kind::entries_never_drawn;
}

// The entries from 1 to `entries` that no tick draws, as ranges.
std::vector<EntryRange> undrawn_entries(const std::vector<DayDraw>& draws, std::size_t entries) {
  std::vector<EntryRange> undrawn;
  // Relies on `draws` ascending by entry. With 6 entries and draws 2, 3 and 5 the gaps come out as
  // 1 to 1, 4 to 4 and, after the loop, 6 to 6.
  double next = 1;  // the lowest entry not yet known to be drawn
  const auto last = static_cast<double>(entries);
  for (const DayDraw& draw : draws) {
    const auto entry = static_cast<double>(draw.entry);
    if (entry > next && next <= last) {
      // The cap matters when a draw lies past the last entry: with 3 entries and draws 1 and 6 the
      // range is 2 to 3, not 2 to 5.
      undrawn.push_back(EntryRange{next, std::min(entry - 1, last)});
    }
    // The maximum keeps `next` from falling below 1 when a draw is zero or negative.
    next = std::max(next, entry + 1);
  }
  if (next <= last) {
    undrawn.push_back(EntryRange{next, last});
  }
  return undrawn;
}

void check_count(Check& check, const FortuneFile& fortunes, std::size_t entries) {
  const std::string& text = fortunes.file.lines[0];
  const Stage stage = check.first_generator_stage();
  float count = 0.0F;
  try {
    // A count that cannot be stored as a single throws here, before anything is drawn, so it gets
    // a finding of its own and no draw analysis.
    count = store_single(parse_number(text), UNREPORTED);
  } catch (const RunTimeError& error) {
    Finding& finding =
        check.add(FORTUNE_FILE, 1, Kind::count_too_large, check.affects(GENERATOR_RUN_MODES));
    finding.text = text;
    finding.error = error.number;
    finding.modes = GENERATOR_RUN_MODES;
    finding.place = at(stage, Step::store_count).number;
    return;
  }
  const std::vector<DayDraw> draws = draws_of_day(count);
  const std::uint32_t end_error = fortunes.file.end_error;
  // An entry that no separator closes runs into whatever error ended the reading, so end_error is
  // the error foreseen for it; a closed entry gets an empty fate.
  const std::vector<FailingEntries> failing =
      failing_draws(draws, [&fortunes, end_error](float entry) {
        const FortuneStop stop = where_copy_fortune_stops(fortunes.layout, entry);
        return stop.closed ? DrawFate{} : DrawFate{end_error, stop.failing_step};
      });
  Finding finding;
  finding.file = std::string(FORTUNE_FILE);
  finding.line = 1;
  finding.kind = count_kind(text, count, entries);
  finding.text = text;
  finding.number = static_cast<double>(count);
  finding.amount = entries;
  finding.draws =
      EntryRange{static_cast<double>(draws.front().entry), static_cast<double>(draws.back().entry)};
  finding.failing = failing;
  // Just the stage's base number goes in here; foreseen_end adds the step of the failing entries
  // that a tick draws.
  finding.place = static_cast<std::uint32_t>(stage) * 100;
  finding.severity =
      !failing.empty() && check.affects(GENERATOR_RUN_MODES) ? Severity::fails : Severity::warns;
  if (finding.kind == Kind::entries_never_drawn) {
    // A plain count that matches the file: worth a word only when the day leaves entries out.
    finding.never_drawn = undrawn_entries(draws, entries);
    if (finding.never_drawn.empty()) {
      return;
    }
  } else if (failing.empty() && count != 0.0F &&
             finding.draws.last < static_cast<double>(entries)) {
    // Here just the tail past the highest draw is listed, not gaps below it: 12 entries with a
    // highest draw of 10 give 11 to 12.
    finding.never_drawn = {EntryRange{finding.draws.last + 1, static_cast<double>(entries)}};
  }
  check.findings.push_back(std::move(finding));
}

void check_entry_lines(Check& check, const FortuneFile& fortunes, std::size_t entries) {
  const std::vector<std::string>& lines = fortunes.file.lines;
  std::vector<Finding> empty;
  // Maps each line index to the first entry that shows it. A 0 marks a line that none of the
  // working entries shows, and the width test below passes over it.
  std::vector<std::size_t> entry_of_line(lines.size(), 0);
  for (std::size_t entry = 1; entry <= entries; ++entry) {
    const FortuneStop shown = where_copy_fortune_stops(fortunes.layout, static_cast<float>(entry));
    if (shown.first == shown.end) {
      empty.push_back(
          listed_finding(Kind::entry_without_text, fortunes.layout.separators[entry - 1] + 1));
      empty.back().amount = entry;
    }
    for (std::size_t i = shown.first; i < shown.end; ++i) {
      entry_of_line[i] = entry_of_line[i] == 0 ? entry : entry_of_line[i];
    }
  }
  std::vector<Finding> wide;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (entry_of_line[i] == 0) {
      continue;
    }
    if (const std::size_t columns = display_columns(lines[i]); columns > SCREEN_COLUMNS) {
      wide.push_back(listed_finding(Kind::entry_line_too_wide, i + 1));
      wide.back().amount = columns;
      wide.back().other_amount = entry_of_line[i];
    }
  }
  add_listed(check, std::move(empty));
  add_listed(check, std::move(wide));
}

void check_structure(Check& check, const FortuneFile& fortunes) {
  const BoardFile& file = fortunes.file;
  const std::vector<std::size_t>& separators = fortunes.layout.separators;
  std::vector<Finding> skipped;
  for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
    if (separators[k + 1] == separators[k] + 1) {
      skipped.push_back(listed_finding(Kind::skipped_line_is_separator, separators[k + 1] + 1));
      skipped.back().amount = k + 1;
    }
  }
  add_listed(check, std::move(skipped));
  if (file.end_error == ERROR_READ_PAST_END && !separators.empty() &&
      separators.back() + 1 < file.lines.size()) {
    Finding& finding =
        check.add(FORTUNE_FILE, separators.back() + 1, Kind::entry_not_closed, false);
    finding.amount = separators.size();
    finding.error = ERROR_READ_PAST_END;
  }
  // The file is read with ALL_LINES, so an error is what ends the reading. Any other than the end
  // of the file is reported at the line that could not be read, one past the last line held.
  if (file.end_error != ERROR_READ_PAST_END) {
    check.add(FORTUNE_FILE, file.lines.size() + 1, Kind::reading_stops, false).error =
        file.end_error;
  }
  const auto unix_separators =
      std::count(file.lines.begin() + 1, file.lines.end(), UNIX_SEPARATOR_LINE);
  // Lines of a lone % are reported here only when the file has no separator of the program's own
  // kind.
  if (separators.empty() && unix_separators > 0) {
    const auto first = std::find(file.lines.begin() + 1, file.lines.end(), UNIX_SEPARATOR_LINE);
    check
        .add(FORTUNE_FILE, static_cast<std::size_t>(first - file.lines.begin()) + 1,
             Kind::unix_separators, false)
        .amount = static_cast<std::uint64_t>(unix_separators);
  }
  check_look_alikes(check, FORTUNE_FILE, file.lines, 1, file.lines.size());
}

}  // namespace

void check_fortunes(Check& check) {
  const Stage stage = check.first_generator_stage();
  if (!check_readable(check, FORTUNE_FILE, GENERATOR_RUN_MODES,
                      at(stage, Step::open_fortunes).number)) {
    return;
  }
  const BoardFile file = read_board_file(check.fs, FORTUNE_FILE, ALL_LINES);
  if (file.open_error != 0) {
    if (check.affects(GENERATOR_RUN_MODES)) {
      Finding& finding = check.add(FORTUNE_FILE, 0, Kind::cannot_open, true);
      finding.error = file.open_error;
      finding.modes = GENERATOR_RUN_MODES;
      finding.place = at(stage, Step::open_fortunes).number;
    }
    return;
  }
  check_line_feeds(check, FORTUNE_FILE, file.lines, file.lines.size());
  check_end_of_text(check, FORTUNE_FILE, file);
  // A file without lines has to stop here: check_count reads lines[0], and check_structure starts
  // its searches one past the beginning.
  if (file.lines.empty()) {
    Finding& finding =
        check.add(FORTUNE_FILE, 1, Kind::no_count_line, check.affects(GENERATOR_RUN_MODES));
    finding.error = file.end_error;
    finding.modes = GENERATOR_RUN_MODES;
    finding.place = at(stage, Step::read_count).number;
    return;
  }
  const FortuneFile fortunes = fortune_file_of(file);
  const std::size_t entries = working_entries(fortunes);
  check_count(check, fortunes, entries);
  check_structure(check, fortunes);
  check_entry_lines(check, fortunes, entries);
}

}  // namespace quorlith
