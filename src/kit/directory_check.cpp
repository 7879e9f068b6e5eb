// The check reads each file with the program's own FileTable and TextReader, converts the
// run mode and the count with parse_number and store_single, and runs the count through the
// program's draw at every tick of a day; so what it says is what the program will do. An
// entry's fate follows from the positions of the separator lines alone, which the draw
// analysis looks up for each entry number drawn.
#include "kit/directory_check.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string_view>
#include <utility>

#include "program/fortune_selection.h"
#include "kit/whole_file.h"
#include "runtime/number.h"
#include "runtime/random_draw.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "kit/report_text.h"

namespace quorlith {
namespace {

constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
constexpr std::string_view TEMPLATE_FILE = "info.bbs";
constexpr std::string_view UNIX_SEPARATOR_LINE = "%";
constexpr std::size_t CONFIGURATION_LINES = 3;
// Stands for "no limit" when reading a file, and in check_line_feeds for "no line found yet",
// since no index can reach it.
constexpr std::size_t ALL_LINES = std::numeric_limits<std::size_t>::max();
// draws_of_day runs ticks 0 to 1,573,039, and share_of_day measures against the same total, so the
// two must use this one value.
constexpr std::uint32_t TICKS_PER_DAY = 1573040;
constexpr std::uint32_t ERROR_LINE_TOO_LONG = 15;
constexpr std::uint32_t ERROR_READ_PAST_END = 62;
// The separator count is a single: past 2^24 adding 1 no longer changes it.
constexpr double LAST_COUNTABLE_ENTRY = 16777216.0;
// Findings of one kind in one file that are listed one by one; the rest are summed up.
constexpr std::size_t MOST_LISTED = 5;
constexpr std::size_t MOST_QUOTED = 40;
constexpr std::size_t MOST_RANGES = 4;

// A set of run modes, bit m standing for run mode m.
using ModeSet = std::uint32_t;
// mode_bit(4) is 16. Run modes start at 1, so bit 0 stays unused.
constexpr ModeSet mode_bit(int mode) {
  return ModeSet{1} << mode;
}
constexpr ModeSet GENERATOR_MODES =
    mode_bit(1) | mode_bit(2) | mode_bit(3) | mode_bit(4) | mode_bit(5);
// The run modes that write "banner.txt", the display file the template is copied to.
constexpr ModeSet TEMPLATE_MODES = mode_bit(1) | mode_bit(4);

// Each generator runs in a run mode of its own and in run mode 1.
struct Generator {
  int run_mode;
  std::string_view display_file;
};
constexpr std::array<Generator, 4> GENERATORS = {{
    {2, "cookie.ans"},
    {3, "cookie.asc"},
    {4, "banner.txt"},
    {5, "ren.asc"},
}};

// The state that the checks share: the file system, the run modes in play and the findings so far.
// check_run_mode narrows `selected`, so it has to run before any check that asks affects().
struct Check {
  FileSystem& fs;
  // The run modes whose generators a run calls. While the run mode is unknown, or the run
  // stops at the configuration message, every generator counts: it is what a fixed
  // "vpq.txt" will run.
  ModeSet selected = GENERATOR_MODES;
  std::vector<Finding> findings;

  // With `selected` at 0, as run mode 6 leaves it, this is false for whatever modes are asked
  // about, so findings that depend on it are dropped or do not count as failures.
  bool affects(ModeSet modes) const { return (selected & modes) != 0; }
  void add(std::string_view file, std::size_t line, std::string sentence, bool fails) {
    findings.push_back(
        Finding{std::string(file), static_cast<std::uint32_t>(line), std::move(sentence), fails});
  }
};

// A board file as the program reads it.
struct BoardFile {
  std::uint32_t open_error = 0;  // the error of opening it; 0 when it opened
  std::vector<std::string> lines;
  std::uint32_t end_error = 0;  // the error of the read after the last line; 0 if not tried
  std::string bytes;            // as stored, for the bytes that the reader never reaches
};

// A finding still waiting to be either listed or summed up by add_notes, with its line counted
// from 1. Notes are reported as not failing.
struct LineNote {
  std::size_t line;
  std::string sentence;
};

// ---- Words -----------------------------------------------------------------------------

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// Only exactly 1 takes the singular, so 0 gives the plural: "0 lines", "1 line", "1,200 lines".
std::string count_of(std::uint64_t n, std::string_view one, std::string_view many) {
  return grouped(n) + " " + std::string(n == 1 ? one : many);
}

// A line's bytes in quotes, control bytes as "^" and a letter, long lines cut short.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  // The limit counts bytes of the text, not of the output, so a line of 40 control bytes is shown
  // in full as 80 characters.
  for (std::size_t i = 0; i < text.size() && i < MOST_QUOTED; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) {
      shown += '^';
      // Adding 0x40 gives the customary letter: a tab, 0x09, is shown as "^I".
      shown += static_cast<char>(byte + 0x40);
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown + (text.size() > MOST_QUOTED ? "...\"" : "\"");
}

std::string number_text(double value) {
  value = value == 0.0 ? 0.0 : value;  // negative zero equals zero and reads as it
  char digits[64] = {};
  // Whole numbers below 1e15 are written as plain digits, never with an exponent, which is what
  // is_plain_number relies on when it compares digits with this text.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
  }
  // Narrowing to float first gives the shortest text that reads back as the same single. A single
  // 0.1 widened to double would otherwise show its extra digits. to_chars writes no closing zero,
  // so end.ptr sets the length.
  const auto end = std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(value));
  return std::string(digits, end.ptr);
}

// The full set has a range of its own as wording; any other set is joined with "and", so modes 1
// and 4 read "run modes 1 and 4".
std::string modes_phrase(ModeSet modes) {
  if (modes == GENERATOR_MODES) {
    return "run modes 1 to 5";
  }
  std::string phrase;
  for (int mode = 1; mode <= 6; ++mode) {
    if ((modes & mode_bit(mode)) != 0) {
      phrase += phrase.empty() ? std::to_string(mode) : " and " + std::to_string(mode);
    }
  }
  return "run modes " + phrase;
}

// Why a line cannot be had: the read-past-end error means that there is none.
std::string unread_line(std::uint32_t error, std::string_view what) {
  if (error == ERROR_READ_PAST_END) {
    return "there is no " + std::string(what);
  }
  if (error == ERROR_LINE_TOO_LONG) {
    return std::string(what) + " is longer than " + grouped(MAX_LINE_LENGTH) + " bytes";
  }
  return std::string(what) + " cannot be read";
}

// Whole numbers as a list of ranges: "entry 3", "entries 39 and 40", "entries 1, 4 to 9".
std::string entry_list(const std::vector<double>& entries) {
  // Needs the entries in ascending order without repeats, since a range grows only when the next
  // number is exactly one higher. The draw analysis supplies them that way. Entries 1 and 4 to 9
  // become the ranges (1,1) and (4,9).
  std::vector<std::pair<double, double>> ranges;
  for (const double entry : entries) {
    if (!ranges.empty() && ranges.back().second + 1 == entry) {
      ranges.back().second = entry;
    } else {
      ranges.emplace_back(entry, entry);
    }
  }
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < ranges.size() && i < MOST_RANGES; ++i) {
    const auto [low, high] = ranges[i];
    if (low == high) {
      pieces.push_back(number_text(low));
    } else if (low + 1 == high) {
      // Two neighbours are written as two pieces, giving "39 and 40" instead of "39 to 40".
      pieces.push_back(number_text(low));
      pieces.push_back(number_text(high));
    } else {
      pieces.push_back(number_text(low) + " to " + number_text(high));
    }
  }
  // Ranges beyond the first four become one last piece such as "2 more ranges", so the sentence
  // stays short however scattered the entries are.
  if (ranges.size() > MOST_RANGES) {
    pieces.push_back(count_of(ranges.size() - MOST_RANGES, "more range", "more ranges"));
  }
  std::string list = entries.size() == 1 ? "entry " : "entries ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
  }
  return list;
}

// For 786,520 ticks, half the day, the share is 50.0%. With one decimal, 786 ticks or fewer would
// print as 0.0%, so they are worded as less than 0.1%; the upper limit guards 100.0% in the same
// way.
std::string share_of_day(std::uint64_t ticks) {
  if (ticks == TICKS_PER_DAY) {
    return "on every tick of the day";
  }
  const double percent = static_cast<double>(ticks) * 100.0 / TICKS_PER_DAY;
  char share[32] = {};
  // Rounding must not make a few ticks look like none, or most of them like all.
  if (percent < 0.05) {
    std::snprintf(share, sizeof share, "less than 0.1%%");
  } else if (percent >= 99.95) {
    std::snprintf(share, sizeof share, "more than 99.9%%");
  } else {
    std::snprintf(share, sizeof share, "%.1f%%", percent);
  }
  return "on " + grouped(ticks) + " of the day's " + grouped(TICKS_PER_DAY) + " ticks (" + share +
         ")";
}

// ---- Reading ---------------------------------------------------------------------------

BoardFile read_board_file(FileSystem& fs, std::string_view name, std::size_t most_lines) {
  BoardFile file;
  FileTable files(fs);
  TextReader* reader = nullptr;
  try {
    reader = &files.open_input(1, name, UNREPORTED);
  } catch (const RunTimeError& error) {
    file.open_error = error.number;
    return file;
  }
  try {
    // There is no test for the end of the file: read_line reports it by throwing, as it does other
    // errors, and the catch below keeps the number. The lines read before it stay in place.
    while (file.lines.size() < most_lines) {
      file.lines.push_back(reader->read_line(UNREPORTED));
    }
  } catch (const RunTimeError& error) {
    file.end_error = error.number;
  }
  // The reader's file is closed before read_whole_file opens the same name again for the raw
  // bytes, which check_end_of_text needs.
  files.close_all_files();
  read_whole_file(fs, std::string(name), file.bytes);
  return file;
}

bool is_separator(std::string_view line) {
  return lines_equal(line, SEPARATOR_LINE);
}

// "* " or " *": a separator typed with a stray blank. More blanks before it make an indented
// asterisk, which is decoration rather than a slip.
bool looks_like_separator(std::string_view line) {
  if (is_separator(line)) {
    return false;
  }
  // A line of blanks alone becomes empty here and so is no separator.
  const auto last = line.find_last_not_of(" \t");
  line = line.substr(0, last == std::string_view::npos ? 0 : last + 1);
  // Only one leading blank is removed: " *" becomes "*", while "  *" keeps a blank and is left as
  // decoration.
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    line.remove_prefix(1);
  }
  return is_separator(line);
}

// ---- Checks shared by every file -------------------------------------------------------

// Lists the first notes one by one and sums up the rest in one finding.
void add_notes(Check& check, std::string_view file, const std::vector<LineNote>& notes,
               std::string_view rest_words) {
  // Six notes are all listed, since a summary would save nothing. Seven give five listed notes and
  // a sixth finding that reads "This line and 1 more line after it".
  const std::size_t listed = notes.size() > MOST_LISTED + 1 ? MOST_LISTED : notes.size();
  for (std::size_t i = 0; i < listed; ++i) {
    check.add(file, notes[i].line, notes[i].sentence, false);
  }
  if (listed < notes.size()) {
    // The summary carries the line number of the first note that was not listed, so it points at a
    // real place in the file.
    check.add(file, notes[listed].line,
              "This line and " + count_of(notes.size() - listed - 1, "more line", "more lines") +
                  " after it " + std::string(rest_words) + ".",
              false);
  }
}

// Searches the raw bytes, because the lines from the reader stop at the first 0x1A and cannot show
// what follows it.
void check_end_of_text(Check& check, std::string_view name, const BoardFile& file) {
  const auto at = file.bytes.find('\x1A');
  if (at == std::string::npos) {
    return;
  }
  const std::string_view rest = std::string_view(file.bytes).substr(at + 1);
  if (rest.find_first_not_of("\x1A\r\n \t") == std::string_view::npos) {
    return;  // a closing 0x1A, as DOS editors leave it, hides nothing
  }
  const auto line =
      std::count(file.bytes.begin(), file.bytes.begin() + static_cast<long>(at), '\r');
  check.add(name, static_cast<std::size_t>(line) + 1,
            "A 0x1A byte (end of text) ends the file here for the program, which never reads the " +
                count_of(rest.size(), "byte", "bytes") + " after it.",
            false);
}

// A line feed still inside a line is one that the reader did not take as part of a line end. The
// file gets a single finding, placed on the first such line, with the later ones only counted.
// `count` limits the search to the lines that matter to the caller.
void check_line_feeds(Check& check, std::string_view name, const std::vector<std::string>& lines,
                      std::size_t count) {
  std::size_t first = ALL_LINES;
  std::size_t others = 0;
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
    if (lines[i].find('\n') != std::string::npos) {
      if (first == ALL_LINES) {
        first = i;
      } else {
        ++others;
      }
    }
  }
  if (first == ALL_LINES) {
    return;
  }
  const auto feeds =
      static_cast<std::uint64_t>(std::count(lines[first].begin(), lines[first].end(), '\n'));
  check.add(
      name, first + 1,
      "This line holds " + count_of(feeds, "line feed", "line feeds") +
          " with no carriage return before it (LF-only line ends), which the program does "
          "not take as a line end, so it reads the text around it as one line" +
          (others == 0 ? "" : ", and so do " + count_of(others, "later line", "later lines")) + ".",
      false);
}

// Looks at indices from begin up to but not including end, which must not exceed the number of
// lines. Reported line numbers are one higher than the index.
void check_look_alikes(Check& check, std::string_view name, const std::vector<std::string>& lines,
                       std::size_t begin, std::size_t end) {
  std::vector<LineNote> notes;
  for (std::size_t i = begin; i < end; ++i) {
    if (looks_like_separator(lines[i])) {
      notes.push_back({i + 1, quoted(lines[i]) +
                                  " looks like a separator line but is not one, since only \"*\" "
                                  "alone is, so the program reads it as text."});
    }
  }
  add_notes(check, name, notes, "look like separator lines and are not");
}

std::string wraps(std::string_view what, std::size_t columns) {
  return std::string(what) + " is " + grouped(columns) +
         " columns wide, so it wraps on an 80-column screen.";
}

// ---- vpq.txt ---------------------------------------------------------------------------

// True when the line gives its whole number plainly: digits, then nothing or a blank.
bool is_plain_number(std::string_view text, float value) {
  const auto start = text.find_first_not_of(" \t\n");
  text = start == std::string_view::npos ? std::string_view() : text.substr(start);
  const auto end = text.find_first_not_of("0123456789");
  const std::string_view digits = text.substr(0, end);
  // With no byte after the digits, `end` is npos, and that test has to come first because
  // text[end] would be out of range.
  const bool ends_plainly =
      end == std::string_view::npos || text[end] == ' ' || text[end] == '\t' || text[end] == '\n';
  // Comparing with the printed value also rejects leading zeros: "3" and "3 x" are plain for the
  // value 3, while "03" and "3.0" are not. An empty line has no digits and is not plain either.
  return ends_plainly && digits == number_text(static_cast<double>(value));
}

// Run mode 1 has to be handled before the table, which lists each generator only under its own
// mode.
std::string display_files_of(int mode) {
  if (mode == 1) {
    return "all four display files";
  }
  for (const Generator& generator : GENERATORS) {
    if (generator.run_mode == mode) {
      return "only \"" + std::string(generator.display_file) + "\"";
    }
  }
  return "nothing";
}

// Reports how the first line reads and sets check.selected from it. The two outcomes that end each
// run early return without touching `selected`, so the later checks still judge the files for all
// five generator modes.
void check_run_mode(Check& check, const std::string& text) {
  float mode = 0.0F;
  try {
    // store_single narrows the parsed value to the single precision the program uses; a value too
    // large for it arrives in the catch below.
    mode = store_single(parse_number(text), UNREPORTED);
  } catch (const RunTimeError& error) {
    check.add(CONFIGURATION_FILE, 1,
              "The run mode " + quoted(text) +
                  " is too large for the program's numbers, so every run ends with " +
                  error_phrase(error.number) + ".",
              true);
    return;
  }
  const std::string reads =
      "The run mode " + quoted(text) + " reads as " + number_text(static_cast<double>(mode));
  // The range is tested before wholeness, so 0.5 and 6.5 are reported as outside 1 to 6, and 2.5
  // goes on to the next test.
  if (1.0F > mode || 6.0F < mode) {
    check.add(CONFIGURATION_FILE, 1,
              reads +
                  ", outside 1 to 6, so every run shows \"error in con.fig file\" and writes "
                  "no display file.",
              true);
    return;
  }
  if (mode == 6.0F || mode != std::floor(mode)) {
    // No generator runs, so the other files cannot make a run fail. The finding itself is not a
    // failure either: the run merely writes nothing.
    check.selected = 0;
    check.add(CONFIGURATION_FILE, 1,
              reads + (mode == 6.0F ? ", which writes no display file."
                                    : ", not a whole number, so no display file is written."),
              false);
    return;
  }
  // The value is whole and from 1 to 5 by now, so the conversion loses nothing and the bit lies
  // within GENERATOR_MODES.
  const int whole = static_cast<int>(mode);
  check.selected = mode_bit(whole);
  // A plainly written mode is not worth a finding; one that needed interpreting is shown with the
  // value it gave.
  if (!is_plain_number(text, mode)) {
    check.add(CONFIGURATION_FILE, 1, reads + ", which writes " + display_files_of(whole) + ".",
              false);
  }
}

void check_header_and_frame(Check& check, const BoardFile& file) {
  constexpr std::array<std::string_view, 2> NAMES = {"the header line", "the frame line"};
  for (std::size_t i = 1; i < CONFIGURATION_LINES; ++i) {
    const std::string_view name = NAMES[i - 1];
    if (i < file.lines.size()) {
      if (const std::size_t columns = display_columns(file.lines[i]); columns > SCREEN_COLUMNS) {
        check.add(CONFIGURATION_FILE, i + 1, wraps(capitalised(std::string(name)), columns), false);
      }
      continue;
    }
    const std::string line = "line " + std::to_string(i + 1) + ", " + std::string(name);
    const std::string reason = file.end_error == ERROR_READ_PAST_END
                                   ? "the file has only " +
                                         count_of(file.lines.size(), "line", "lines") +
                                         ", fewer than three"
                                   : unread_line(file.end_error, line);
    check.add(CONFIGURATION_FILE, i + 1,
              capitalised(reason) + ", so " + modes_phrase(GENERATOR_MODES) + " end with " +
                  error_phrase(file.end_error) + " when they read " + line +
                  "; run mode 6 is not affected.",
              check.affects(GENERATOR_MODES));
    // Stops at the first missing line: the error already ends the run there, so reporting the next
    // line too would add nothing.
    return;
  }
}

void check_configuration(Check& check) {
  const BoardFile file = read_board_file(check.fs, CONFIGURATION_FILE, CONFIGURATION_LINES);
  if (file.open_error != 0) {
    check.add(
        CONFIGURATION_FILE, 0,
        "The file cannot be opened, so every run ends with " + error_phrase(file.open_error) + ".",
        true);
    return;
  }
  check_line_feeds(check, CONFIGURATION_FILE, file.lines, file.lines.size());
  // With all three lines read, a 0x1A further on hides nothing that is used, so it is looked for
  // only when lines are missing.
  if (file.lines.size() < CONFIGURATION_LINES) {
    check_end_of_text(check, CONFIGURATION_FILE, file);
  }
  if (file.lines.empty()) {
    const std::string reason = file.end_error == ERROR_READ_PAST_END
                                   ? "there is no line 1 (the file is empty or begins with a 0x1A "
                                     "byte)"
                                   : unread_line(file.end_error, "line 1");
    check.add(
        CONFIGURATION_FILE, 1,
        capitalised(reason) + ", so every run ends with " + error_phrase(file.end_error) + ".",
        true);
    return;
  }
  // Has to come before the header and frame, whose findings count as failures or not by the run
  // modes set here.
  check_run_mode(check, file.lines[0]);
  check_header_and_frame(check, file);
}

// ---- fortunes.dat ----------------------------------------------------------------------

struct Fortunes {
  const BoardFile& file;
  std::vector<std::size_t> separators;  // indices of the separator lines after the count line
};

// What a draw of `entry` shows: the lines [first, end), or the error it ends with.
struct Shown {
  std::uint32_t error;
  std::size_t first;
  std::size_t end;
};

// The selection's scan, from the separator positions: it stops at the entry-th separator
// (or, for entry 0, after the first line when that is no separator, since the count is
// compared after every line), skips one line and shows the lines up to the next separator.
Shown show_entry(const Fortunes& fortunes, double entry) {
  // Take the lines "2", "*", "s", "Hello", "*", with separators at 1 and 4. Entry 1 stops at 1,
  // skips index 2 and shows index 3 up to 4. Entry 2 stops at 4 and would start at 6, beyond the
  // five lines, so it ends with the file's end_error.
  const std::vector<std::string>& lines = fortunes.file.lines;
  const std::vector<std::size_t>& separators = fortunes.separators;
  const Shown failed{fortunes.file.end_error, 0, 0};
  std::size_t stop = 0;
  if (entry >= 1) {
    // Both limits are tested while the entry is still a double, so the conversion to an index
    // below stays in range.
    if (entry > static_cast<double>(separators.size()) || entry > LAST_COUNTABLE_ENTRY) {
      return failed;
    }
    stop = separators[static_cast<std::size_t>(entry) - 1];
  } else if (entry == 0 && lines.size() > 1 && !is_separator(lines[1])) {
    stop = 1;
  } else {
    return failed;  // the separator count never comes back down to the entry number
  }
  // The line after the stop is skipped, so the text begins two lines on.
  const std::size_t first = stop + 2;
  if (first > lines.size()) {
    return failed;  // no skipped line
  }
  const auto closing = std::lower_bound(separators.begin(), separators.end(), first);
  if (closing == separators.end()) {
    return failed;
  }
  return Shown{0, first, *closing};
}

// Entries 1 to the result can be shown; an entry that can be shown means every one before it
// can, since its separators come later in the file.
std::size_t working_entries(const Fortunes& fortunes) {
  // Counts up until the first entry that fails, so a last separator with nothing closing it does
  // not add an entry: the five lines traced in show_entry give 1.
  std::size_t entries = 0;
  while (entries < fortunes.separators.size() &&
         show_entry(fortunes, static_cast<double>(entries + 1)).error == 0) {
    ++entries;
  }
  return entries;
}

// Stands in for the machine's clock so that the draw can be made for a chosen tick instead of the
// present moment.
class SettableClock : public TickSource {
 public:
  std::uint32_t ticks() override { return tick; }
  std::uint32_t tick = 0;
};

struct Drawn {
  double entry;
  std::uint64_t ticks;
};

// The entry numbers that the program's draw gives for `count` over the ticks of one day,
// lowest first, each with the number of ticks that draw it.
std::vector<Drawn> draws_of_day(float count) {
  SettableClock clock;
  std::uint32_t random_state = 0;
  // Holds a single for each tick, about 6 MB, until the function returns.
  std::vector<float> entries(TICKS_PER_DAY);
  for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
    clock.tick = tick;
    entries[tick] = draw_entry_number(clock, random_state, count, UNREPORTED);
  }
  // Sorting puts equal entry numbers side by side, so one pass can count them and the result comes
  // out in ascending order.
  std::sort(entries.begin(), entries.end());
  std::vector<Drawn> drawn;
  for (const float entry : entries) {
    if (drawn.empty() || drawn.back().entry != static_cast<double>(entry)) {
      drawn.push_back(Drawn{static_cast<double>(entry), 0});
    }
    ++drawn.back().ticks;
  }
  return drawn;
}

// What the count line itself says about the draw, when that is anything but plain.
std::string count_note(const std::string& text, float count, const std::vector<Drawn>& drawn,
                       std::size_t entries) {
  // The cases are tried in turn and the first that fits gives the wording: zero, negative,
  // fractional, then a whole count that disagrees with the file. An empty result means that the
  // count is whole, positive and equal to the entries that work.
  if (count == 0.0F) {
    const auto start = text.find_first_not_of(" \t\n");
    if (start == std::string::npos) {
      return "The count line is empty, so it reads as 0 and every draw gives entry 1";
    }
    // Judges by the first byte that is not blank: "abc" cannot begin a number and is called that,
    // while "0" or "-0" is reported as a number that reads as 0.
    if (std::string_view("0123456789+-.&").find(text[start]) == std::string_view::npos) {
      return "The count line " + quoted(text) +
             " is not a number, so it reads as 0 and every draw gives entry 1";
    }
    return "The count " + quoted(text) + " reads as 0, so every draw gives entry 1";
  }
  const std::string range =
      number_text(drawn.front().entry) + " to " + number_text(drawn.back().entry);
  if (count < 0.0F) {
    return "The count " + quoted(text) + " is negative, so the draw gives entry numbers from " +
           range;
  }
  if (count != std::floor(count)) {
    const bool one = drawn.front().entry == drawn.back().entry;
    return "The count " + quoted(text) + " is not a whole number, so the draw gives " +
           (one ? "only entry " + number_text(drawn.front().entry) : "entries " + range);
  }
  // Compares with the entries that can be shown, not with the number of separators, so an unclosed
  // last entry is not counted as one the file has.
  if (static_cast<double>(count) != static_cast<double>(entries)) {
    return "The count says " + number_text(static_cast<double>(count)) + ", the file has " +
           (entries == 0 ? std::string("no entry") : count_of(entries, "entry", "entries"));
  }
  return {};
}

// Joins what the count line says with what follows from it: which entry numbers drawn in a day
// fail, on how many ticks, or which entries no tick reaches. `entries` must come from
// working_entries on the same file.
void check_count(Check& check, const Fortunes& fortunes, std::size_t entries) {
  const std::string& text = fortunes.file.lines[0];
  float count = 0.0F;
  try {
    count = store_single(parse_number(text), UNREPORTED);
  } catch (const RunTimeError& error) {
    check.add(FORTUNE_FILE, 1,
              "The count " + quoted(text) + " is too large for the program's numbers, so " +
                  modes_phrase(GENERATOR_MODES) + " end with " + error_phrase(error.number) + ".",
              check.affects(GENERATOR_MODES));
    return;
  }
  const std::vector<Drawn> drawn = draws_of_day(count);
  // Groups failing entries by error number, so entries that fail alike share one phrase. They go
  // in as drawn, in ascending order, which entry_list needs.
  std::map<std::uint32_t, std::vector<double>> failing;
  std::uint64_t failing_ticks = 0;
  for (const Drawn& draw : drawn) {
    if (const std::uint32_t error = show_entry(fortunes, draw.entry).error; error != 0) {
      failing[error].push_back(draw.entry);
      failing_ticks += draw.ticks;
    }
  }
  std::string consequence;
  for (const auto& [error, numbers] : failing) {
    consequence += (consequence.empty() ? "" : " and ") + entry_list(numbers) +
                   (numbers.size() == 1 ? " fails with " : " fail with ") + error_phrase(error);
  }
  if (!consequence.empty()) {
    // The tick share covers the failing draws of all errors together. With the counts 12 and 10 it
    // might follow "entries 11 and 12 fail with error 62 (read past the end)".
    consequence += ", " + share_of_day(failing_ticks);
  } else if (count != 0.0F && drawn.back().entry < static_cast<double>(entries)) {
    const double first_never = drawn.back().entry + 1;
    const auto last = static_cast<double>(entries);
    consequence = (first_never == last ? "entry " + number_text(last) + " is"
                                       : "entries " + number_text(first_never) + " to " +
                                             number_text(last) + " are") +
                  " never drawn";
  }
  const std::string note = count_note(text, count, drawn, entries);
  if (note.empty() && consequence.empty()) {
    return;
  }
  check.add(FORTUNE_FILE, 1, note + (consequence.empty() ? "" : ": " + consequence) + ".",
            !failing.empty() && check.affects(GENERATOR_MODES));
}

void check_entry_lines(Check& check, const Fortunes& fortunes, std::size_t entries) {
  const std::vector<std::string>& lines = fortunes.file.lines;
  std::vector<LineNote> empty;
  // Holds the entry that shows each line, 0 for a line shown by none, such as the count line, the
  // separators and most skipped lines. Those zeros are passed over below, since their width never
  // reaches a screen.
  std::vector<std::size_t> entry_of_line(lines.size(), 0);
  for (std::size_t entry = 1; entry <= entries; ++entry) {
    const Shown shown = show_entry(fortunes, static_cast<double>(entry));
    // The closing separator follows directly on the skipped line, so the range is empty. The note
    // points at the separator that opens the entry.
    if (shown.first == shown.end) {
      empty.push_back(
          {fortunes.separators[entry - 1] + 1,
           "Entry " + grouped(entry) + " has no text lines, so callers see only the frame lines."});
    }
    for (std::size_t i = shown.first; i < shown.end; ++i) {
      entry_of_line[i] = entry_of_line[i] == 0 ? entry : entry_of_line[i];
    }
  }
  std::vector<LineNote> wide;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (entry_of_line[i] == 0) {
      continue;
    }
    if (const std::size_t columns = display_columns(lines[i]); columns > SCREEN_COLUMNS) {
      wide.push_back({i + 1, wraps("This line of entry " + grouped(entry_of_line[i]), columns)});
    }
  }
  add_notes(check, FORTUNE_FILE, empty, "are entries with no text lines");
  add_notes(check, FORTUNE_FILE, wide, "are wider than 79 columns and wrap on an 80-column screen");
}

// Reports faults in how the separators are laid out, apart from what the count makes of them. Its
// findings never count as failures, because check_count already decides whether a draw runs into
// one.
void check_structure(Check& check, const Fortunes& fortunes) {
  const BoardFile& file = fortunes.file;
  const std::vector<std::size_t>& separators = fortunes.separators;
  std::vector<LineNote> skipped;
  // Written as k + 1 < size() because size() - 1 would wrap round to a huge number when there is
  // no separator.
  for (std::size_t k = 0; k + 1 < separators.size(); ++k) {
    if (separators[k + 1] == separators[k] + 1) {
      skipped.push_back({separators[k + 1] + 1,
                         "The skipped line of entry " + grouped(k + 1) +
                             " is itself a separator line \"*\", which the program skips without "
                             "taking it as the end of the entry, so entry " +
                             grouped(k + 1) + " shows the lines after it."});
    }
  }
  add_notes(check, FORTUNE_FILE, skipped, "are separator lines standing as skipped lines");
  if (file.end_error == ERROR_READ_PAST_END && !separators.empty() &&
      separators.back() + 1 < file.lines.size()) {
    check.add(FORTUNE_FILE, separators.back() + 1,
              "Entry " + grouped(separators.size()) +
                  ", which begins here, is not closed by a separator line \"*\", so a draw of it "
                  "ends with " +
                  error_phrase(ERROR_READ_PAST_END) + ".",
              false);
  }
  // Reading stopped for another reason than the end of the file, such as a line that is too long.
  // The finding names the line after the last one read.
  if (file.end_error != ERROR_READ_PAST_END) {
    check.add(FORTUNE_FILE, file.lines.size() + 1,
              capitalised(unread_line(file.end_error, "this line")) +
                  ", and the program reads no further, so every draw that reaches it ends with " +
                  error_phrase(file.end_error) + ".",
              false);
  }
  // Skipping the count line with begin() + 1 needs at least one line, which check_fortunes makes
  // sure of before it calls this.
  const auto unix_separators =
      std::count(file.lines.begin() + 1, file.lines.end(), UNIX_SEPARATOR_LINE);
  // Only a file without a single "*" is taken for a Unix one; beside real separators a "%" line is
  // ordinary text.
  if (separators.empty() && unix_separators > 0) {
    const auto first = std::find(file.lines.begin() + 1, file.lines.end(), UNIX_SEPARATOR_LINE);
    check.add(FORTUNE_FILE, static_cast<std::size_t>(first - file.lines.begin()) + 1,
              "The file has no separator line \"*\" but " +
                  count_of(static_cast<std::uint64_t>(unix_separators), "line", "lines") +
                  " \"%\", the separator of Unix fortune files, which quorlith-import converts.",
              false);
  }
  check_look_alikes(check, FORTUNE_FILE, file.lines, 1, file.lines.size());
}

// Reads the whole file, finds its separators and passes them to the three checks of count,
// structure and lines. It returns early when there is nothing to analyse, so those checks can rely
// on a count line at index 0.
void check_fortunes(Check& check) {
  const BoardFile file = read_board_file(check.fs, FORTUNE_FILE, ALL_LINES);
  if (file.open_error != 0) {
    // A file that no selected run mode reads may be missing without a word.
    if (check.affects(GENERATOR_MODES)) {
      check.add(FORTUNE_FILE, 0,
                "The file cannot be opened, so " + modes_phrase(GENERATOR_MODES) + " end with " +
                    error_phrase(file.open_error) + ".",
                true);
    }
    return;
  }
  check_line_feeds(check, FORTUNE_FILE, file.lines, file.lines.size());
  check_end_of_text(check, FORTUNE_FILE, file);
  if (file.lines.empty()) {
    const std::string reason = file.end_error == ERROR_READ_PAST_END
                                   ? "there is no count line (the file is empty or begins with "
                                     "a 0x1A byte)"
                                   : unread_line(file.end_error, "the count line");
    check.add(FORTUNE_FILE, 1,
              capitalised(reason) + ", so " + modes_phrase(GENERATOR_MODES) + " end with " +
                  error_phrase(file.end_error) + ".",
              check.affects(GENERATOR_MODES));
    return;
  }
  Fortunes fortunes{file, {}};
  // Starts after the count line, which the scan for an entry does not compare with the separator.
  for (std::size_t i = 1; i < file.lines.size(); ++i) {
    if (is_separator(file.lines[i])) {
      fortunes.separators.push_back(i);
    }
  }
  const std::size_t entries = working_entries(fortunes);
  check_count(check, fortunes, entries);
  check_structure(check, fortunes);
  check_entry_lines(check, fortunes, entries);
}

// ---- info.bbs and the display files ----------------------------------------------------

void check_template(Check& check) {
  const BoardFile file = read_board_file(check.fs, TEMPLATE_FILE, ALL_LINES);
  // Worked out once for the whole function: the template matters to run modes 1 and 4 alone, so
  // the same defect fails a run there and is only a remark in other modes.
  const bool fails = check.affects(TEMPLATE_MODES);
  if (file.open_error != 0) {
    if (fails) {
      check.add(TEMPLATE_FILE, 0,
                "The file cannot be opened, so " + modes_phrase(TEMPLATE_MODES) + " end with " +
                    error_phrase(file.open_error) + ".",
                true);
    }
    return;
  }
  const auto separator = std::find_if(file.lines.begin(), file.lines.end(), is_separator);
  // The template part is what stands before the first separator. Without one, the iterator is
  // end() and the part is the whole file, so the loops below stay within the lines in both cases.
  const auto part_length = static_cast<std::size_t>(separator - file.lines.begin());
  check_line_feeds(check, TEMPLATE_FILE, file.lines, part_length);
  check_look_alikes(check, TEMPLATE_FILE, file.lines, 0, part_length);
  std::vector<LineNote> wide;
  for (std::size_t i = 0; i < part_length; ++i) {
    if (const std::size_t columns = display_columns(file.lines[i]); columns > SCREEN_COLUMNS) {
      wide.push_back({i + 1, wraps("This template line", columns)});
    }
  }
  add_notes(check, TEMPLATE_FILE, wide,
            "are wider than 79 columns and wrap on an 80-column screen");
  // A separator was found, so the part is complete; a 0x1A or a read error later in the file does
  // not concern it.
  if (separator != file.lines.end()) {
    return;
  }
  check_end_of_text(check, TEMPLATE_FILE, file);
  // Tells a file that simply ended from one whose next line could not be read. The first is a
  // finding on the whole file, the second on the line after the last one read.
  if (file.end_error == ERROR_READ_PAST_END) {
    check.add(TEMPLATE_FILE, 0,
              "The file has no separator line \"*\" to end the template part, so " +
                  modes_phrase(TEMPLATE_MODES) + " end with " + error_phrase(file.end_error) +
                  " after copying all of it to \"banner.txt\".",
              fails);
  } else {
    check.add(TEMPLATE_FILE, file.lines.size() + 1,
              capitalised(unread_line(file.end_error, "this line")) +
                  " before the template "
                  "part has ended, so " +
                  modes_phrase(TEMPLATE_MODES) + " end with " + error_phrase(file.end_error) + ".",
              fails);
  }
}

// An existing display file is opened for writing and closed again: the program empties it
// only later, so the probe changes nothing.
void check_display_files(Check& check) {
  for (const Generator& generator : GENERATORS) {
    // A display file is written in its generator's own mode and in run mode 1. With run mode 2
    // selected, only "cookie.ans" is probed.
    const ModeSet modes = mode_bit(1) | mode_bit(generator.run_mode);
    if (!check.affects(modes)) {
      continue;
    }
    int handle = -1;
    const int code = check.fs.open_write(std::string(generator.display_file), handle);
    if (code == 0) {
      check.fs.close(handle);
    } else if (code != CODE_FILE_NOT_FOUND) {
      check.add(generator.display_file, 0,
                "The file cannot be opened for writing, so " + modes_phrase(modes) + " end with " +
                    error_phrase(error_number_for_code(code)) + ".",
                true);
    }
  }
}

// File by file in the order first reported, and by line within each file.
void sort_findings(std::vector<Finding>& findings) {
  // Collects the file names in the order of their first finding. The rank below is a name's
  // position in this list, and each name is certain to be found there.
  std::vector<std::string> order;
  for (const Finding& finding : findings) {
    if (std::find(order.begin(), order.end(), finding.file) == order.end()) {
      order.push_back(finding.file);
    }
  }
  const auto rank = [&order](const Finding& finding) {
    return std::find(order.begin(), order.end(), finding.file) - order.begin();
  };
  std::stable_sort(findings.begin(), findings.end(), [&rank](const Finding& a, const Finding& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
  });
}

}  // namespace

// Runs the checks in the order in which their files should be reported. The configuration has to
// come first, since it settles the run modes by which the other three judge what fails; until then
// all generators count.
std::vector<Finding> check_directory(FileSystem& fs) {
  Check check{fs, GENERATOR_MODES, {}};
  check_configuration(check);
  check_fortunes(check);
  check_template(check);
  check_display_files(check);
  sort_findings(check.findings);
  return check.findings;
}

std::string finding_text(const Finding& finding) {
  // Gives "vpq.txt:1: " and the sentence for a finding on a line, and "info.bbs: " and the
  // sentence for one on the whole file.
  return finding.file + (finding.line == 0 ? "" : ":" + std::to_string(finding.line)) + ": " +
         finding.sentence;
}

// Returns 1 as soon as one finding would make a run fail. Remarks alone, or no findings at all,
// give 0.
int check_status(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.fails; })
             ? 1
             : 0;
}

}  // namespace quorlith
