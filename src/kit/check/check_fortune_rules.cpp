// The rules for "fortunes.dat". An entry's fate follows from the separator lines alone, of
// which the check keeps an outline in constant space (FortuneOutline): the draw analysis asks
// it for each entry number that the day's ticks draw. Whatever the file holds, the findings
// about its lines and entries are gathered as it is read, and only the first few of each
// kind are kept.
#include "kit/check/check_fortune_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>

#include "board/text_format.h"
#include "kit/check/check_draw.h"
#include "kit/common/collection_index.h"
#include "kit/common/report_text.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// The text lines of an entry that fit a screen under the header and between the frame lines.
constexpr std::size_t MOST_ENTRY_LINES = FORTUNE_ROWS;

// What about the count line itself is not plain, if anything.
Kind count_kind(const std::string& text, float count, std::size_t entries) {
  if (count == 0.0F) {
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
  if (static_cast<double>(count) != static_cast<double>(entries)) {
    return Kind::count_differs_from_entries;
  }
  return Kind::entries_never_drawn;
}

// The entries from 1 to `entries` that no tick draws, as ranges, from the draws lowest first.
class UndrawnEntries {
 public:
  explicit UndrawnEntries(std::size_t entries) : last_(static_cast<double>(entries)) {}
  void see(float drawn) {
    const auto entry = static_cast<double>(drawn);
    if (entry > next_ && next_ <= last_) {
      undrawn_.push_back(EntryRange{next_, std::min(entry - 1, last_)});
    }
    next_ = std::max(next_, entry + 1);
  }
  // Whether every entry is known to be drawn or not: later draws, all higher, change nothing.
  bool settled() const { return next_ > last_; }
  std::vector<EntryRange> take() {
    if (next_ <= last_) {
      undrawn_.push_back(EntryRange{next_, last_});
    }
    return std::move(undrawn_);
  }

 private:
  double last_;
  double next_ = 1;  // the lowest entry not yet known to be drawn
  std::vector<EntryRange> undrawn_;
};

void check_count(Check& check, const FortuneFile& fortunes, std::size_t entries) {
  const std::string& text = fortunes.file.lines[0];
  const Stage stage = check.first_generator_stage();
  float count = 0.0F;
  try {
    count = host_float(store_single(parse_number(text), UNREPORTED));
  } catch (const RunTimeError& error) {
    check
        .add_run_end(FORTUNE_FILE, 1, Kind::count_too_large,
                     RunEnd{error.number, GENERATOR_RUN_MODES, at(stage, Step::store_count).number})
        .text = text;
    return;
  }
  const std::uint32_t end_error = fortunes.file.end_error;
  FailingDrawTally tally(
      [&fortunes, end_error](float entry) {
        const FortuneStop stop = fortunes.layout.stop_of(single_of(entry));
        return stop.closed ? DrawFate{} : DrawFate{end_error, stop.failing_step, stop.and_above};
      },
      most_draws_of_day(count));
  UndrawnEntries undrawn(entries);
  EntryRange drawn{};
  bool first = true;
  visit_draws_of_day(count, [&](std::span<const DayDraw> draws) {
    drawn.first = first ? static_cast<double>(draws.front().entry) : drawn.first;
    drawn.last = static_cast<double>(draws.back().entry);
    first = false;
    tally.see(draws);
    for (std::size_t i = 0; i < draws.size() && !undrawn.settled(); ++i) {
      undrawn.see(draws[i].entry);
    }
  });
  std::vector<FailingEntries> failing = tally.take();
  Finding finding = listed_finding(FORTUNE_FILE, 1, count_kind(text, count, entries));
  finding.text = text;
  finding.number = static_cast<double>(count);
  finding.entries = entries;
  finding.draws = drawn;
  const bool fails = !failing.empty();
  finding.failing = std::move(failing);
  finding.place = static_cast<std::uint32_t>(stage) * 100;
  finding.severity =
      fails && check.affects(GENERATOR_RUN_MODES) ? Severity::fails : Severity::warns;
  if (finding.kind == Kind::entries_never_drawn) {
    // A plain count that matches the file: worth a word only when the day leaves entries out.
    finding.never_drawn = undrawn.take();
    if (finding.never_drawn.empty()) {
      return;
    }
  } else if (!fails && count != 0.0F && finding.draws.last < static_cast<double>(entries)) {
    finding.never_drawn = {EntryRange{finding.draws.last + 1, static_cast<double>(entries)}};
  }
  check.findings.push_back(std::move(finding));
}

// The start of the file's bytes, read past the program's line rules to tell what a file that
// is no fortune file is.
std::string file_start(FileSystem& fs, std::size_t most) {
  std::string bytes;
  int handle = -1;
  if (fs.open_read(std::string(FORTUNE_FILE), handle) != 0) {
    return bytes;
  }
  std::array<unsigned char, 4096> block{};
  while (bytes.size() < most) {
    std::size_t got = 0;
    if (fs.read(handle, block.data(), std::min(block.size(), most - bytes.size()), got) != 0 ||
        got == 0) {
      break;
    }
    bytes.append(reinterpret_cast<const char*>(block.data()), got);
  }
  fs.close(handle);
  return bytes;
}

// The lines "%" at the start of an LF-only text, or nothing when it has a carriage return.
std::uint64_t unix_separators_at_start(std::string_view bytes) {
  if (bytes.find(CR) != std::string_view::npos) {
    return 0;
  }
  // The separator line with the LF before it and the one that ends it; two lines "%" in a
  // row share the LF between them.
  const std::string between = LF + std::string(UNIX_SEPARATOR_LINE) + LF;
  const std::string_view first = std::string_view(between).substr(1);
  std::uint64_t separators = bytes.substr(0, first.size()) == first ? 1 : 0;
  for (std::size_t at = bytes.find(between); at != std::string_view::npos;
       at = bytes.find(between, at + between.size() - 1)) {
    ++separators;
  }
  return separators;
}

// Wide lines after the last separator, which are shown only if another separator follows:
// the first few kept, more than a Listed lists, and the rest counted.
constexpr std::size_t MOST_PENDING_WIDE = 16;

// What the check keeps of the fortune file's lines as it reads them, line by line: counts,
// the outline of the separators, and the first findings of each kind.
struct FortuneScan {
  FortuneOutline outline;
  LineFeedScan line_feeds;
  Listed look_alikes;
  std::uint64_t unix_separators = 0;
  std::size_t first_unix_separator = 0;
  Listed skipped;  // skipped lines that are separators
  Listed empty;    // entries without text
  Listed tall;     // entries taller than the screen
  Listed wide;     // lines wider than the screen that an entry shows
  std::uint64_t wide_listed = 0;
  std::vector<Finding> pending_wide;
  std::uint64_t pending_wide_unkept = 0;

  Utf8Scan utf8;
  // Lines "%" inside the lines that hold line feeds: a Unix collection read as one line.
  std::uint64_t unix_separators_in_line_feeds = 0;

  void see_shown(const ShownEntry& shown) {
    if (shown.first == shown.end) {
      Finding finding = listed_finding(FORTUNE_FILE, shown.first - 1, Kind::entry_without_text);
      finding.entry = shown.entry;
      empty.add(std::move(finding));
    }
    if (shown.end - shown.first > MOST_ENTRY_LINES) {
      Finding finding = listed_finding(FORTUNE_FILE, shown.first + 1, Kind::entry_too_tall);
      finding.entry = shown.entry;
      finding.lines = shown.end - shown.first;
      tall.add(std::move(finding));
    }
  }

  void see_separator(std::size_t index) {
    if (outline.separators() > 0 && outline.last_separator() + 1 == index) {
      Finding finding = listed_finding(FORTUNE_FILE, index + 1, Kind::skipped_line_is_separator);
      finding.entry = outline.separators();
      skipped.add(std::move(finding));
    }
    const ClosedEntries closed = outline.see_separator(index);
    for (std::size_t i = 0; i < closed.count; ++i) {
      see_shown(closed.entries[i]);
    }
    // The entries that show the wide lines read since the last separator are closed now.
    wide_listed += pending_wide.size() + pending_wide_unkept;
    for (Finding& finding : pending_wide) {
      wide.add(std::move(finding));
    }
    for (; pending_wide_unkept > 0; --pending_wide_unkept) {
      wide.add(Finding{});
    }
    pending_wide.clear();
  }

  void see_wide(std::size_t index, std::size_t columns) {
    const std::uint64_t entry = outline.entry_showing(index);
    if (entry == 0) {
      return;
    }
    if (wide_listed + pending_wide.size() >= MOST_PENDING_WIDE) {
      ++pending_wide_unkept;
      return;
    }
    Finding finding = listed_finding(FORTUNE_FILE, index + 1, Kind::entry_line_too_wide);
    finding.columns = columns;
    finding.entry = entry;
    pending_wide.push_back(std::move(finding));
  }

  bool see(std::size_t index, const std::string& line) {
    line_feeds.see(index, line);
    // A skipped line is never shown, so UTF-8 there is no caller's business: the import's
    // labels name its collections as their file names are written.
    const bool skipped_line =
        index > 0 && outline.separators() > 0 && outline.last_separator() + 1 == index;
    if (!skipped_line) {
      utf8.see(index, line);
    }
    if (line.find(LF) != std::string::npos) {
      std::size_t start = 0;
      for (std::size_t end = line.find(LF); end != std::string::npos;
           start = end + 1, end = line.find(LF, start)) {
        unix_separators_in_line_feeds +=
            line.compare(start, end - start, UNIX_SEPARATOR_LINE) == 0 ? 1U : 0U;
      }
    }
    if (index == 0) {
      return true;
    }
    if (line == UNIX_SEPARATOR_LINE && unix_separators++ == 0) {
      first_unix_separator = index;
    }
    see_look_alike(look_alikes, FORTUNE_FILE, index, line);
    if (is_separator(line)) {
      // A separator line is never an entry's text.
      see_separator(index);
    } else if (const std::size_t columns = text_columns(line); columns > SCREEN_COLUMNS) {
      see_wide(index, columns);
    }
    return true;
  }
};

void check_structure(Check& check, const FortuneFile& fortunes, FortuneScan& scan) {
  const BoardFile& file = fortunes.file;
  const FortuneOutline& outline = fortunes.layout;
  scan.skipped.report(check);
  if (file.end_error == ERROR_READ_PAST_END && outline.separators() > 0 &&
      outline.last_separator() + 1 < file.line_count) {
    Finding& finding =
        check.add(FORTUNE_FILE, outline.last_separator() + 1, Kind::entry_not_closed, false);
    finding.entry = outline.separators();
    finding.error = ERROR_READ_PAST_END;
  }
  if (file.end_error != ERROR_READ_PAST_END) {
    check.add(FORTUNE_FILE, file.line_count + 1, Kind::reading_stops, false).error = file.end_error;
  }
  if (outline.separators() == 0 && scan.unix_separators > 0) {
    check.add(FORTUNE_FILE, scan.first_unix_separator + 1, Kind::unix_separators, false).lines =
        scan.unix_separators;
  }
  scan.look_alikes.report(check);
}

void check_entry_lines(Check& check, FortuneScan& scan) {
  scan.empty.report(check);
  scan.tall.report(check);
  scan.wide.report(check);
}

}  // namespace

void check_fortunes(Check& check) {
  const Stage stage = check.first_generator_stage();
  if (!check_readable(check, FORTUNE_FILE, GENERATOR_RUN_MODES,
                      at(stage, Step::open_fortunes).number)) {
    return;
  }
  FortuneScan scan;
  const BoardFile file = read_board_file(
      check.fs, FORTUNE_FILE, ALL_LINES, 1,
      [&scan](std::size_t index, const std::string& line) { return scan.see(index, line); });
  if (file.open_error != 0) {
    if (check.affects(GENERATOR_RUN_MODES)) {
      check.add_run_end(
          FORTUNE_FILE, 0, Kind::cannot_open,
          RunEnd{file.open_error, GENERATOR_RUN_MODES, at(stage, Step::open_fortunes).number});
    }
    return;
  }
  if (scan.outline.separators() == 0 && scan.unix_separators_in_line_feeds > 0) {
    // Read as the program reads it, such a file is a few huge lines: one finding says what
    // it is and how to make a fortune file of it.
    check.add(FORTUNE_FILE, 1, Kind::unix_fortune_file, false).lines =
        scan.unix_separators_in_line_feeds;
  } else {
    scan.line_feeds.report(check, FORTUNE_FILE);
  }
  scan.utf8.report(check, FORTUNE_FILE);
  check_end_of_text(check, FORTUNE_FILE, file);
  const std::string start = file_start(check.fs, MAX_LINE_LENGTH + 2);
  if (const auto indexed = indexed_entries(start)) {
    check.add(FORTUNE_FILE, 0, Kind::strfile_index, false).entries = *indexed;
  }
  if (file.line_count == 0 && file.end_error == ERROR_LINE_TOO_LONG) {
    if (const std::uint64_t separators = unix_separators_at_start(start); separators > 0) {
      check
          .add_run_end(
              FORTUNE_FILE, 1, Kind::unix_collection_too_long,
              RunEnd{file.end_error, GENERATOR_RUN_MODES, at(stage, Step::read_count).number})
          .lines = separators;
      return;
    }
  }
  if (file.line_count == 0) {
    check.add_run_end(
        FORTUNE_FILE, 1, Kind::no_count_line,
        RunEnd{file.end_error, GENERATOR_RUN_MODES, at(stage, Step::read_count).number});
    return;
  }
  scan.outline.end(file.line_count);
  const FortuneFile fortunes{file, scan.outline};
  const std::size_t entries = working_entries(fortunes);
  check_count(check, fortunes, entries);
  check_structure(check, fortunes, scan);
  check_entry_lines(check, scan);
}

}  // namespace quorlith
