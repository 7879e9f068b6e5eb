// What quorlith-check finds, as records: the file and line, whether a run fails because of
// it, the kind of finding and the values its kind names. finding_sentence() is the one place
// that turns a record into the words the sysop reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "board/board.h"
#include "platform/platform.h"
#include "program/locations.h"

namespace quorlith {

// The bytes that begin a UTF-8 text with a byte order mark.
inline constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A set of run modes, bit m standing for run mode m.
using RunModes = std::uint32_t;
constexpr RunModes run_mode_bit(int mode) {
  return RunModes{1} << mode;
}
// The run modes that call a generator, and with it read the fortune file.
constexpr RunModes generator_run_modes() {
  RunModes modes = 0;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    modes |= writes_display_files(mode) ? run_mode_bit(mode) : 0;
  }
  return modes;
}
inline constexpr RunModes GENERATOR_RUN_MODES = generator_run_modes();
// Every run mode: a failure before the run mode is known.
inline constexpr RunModes EVERY_RUN_MODE = GENERATOR_RUN_MODES | run_mode_bit(RUN_MODE_NONE);

// The run modes that write `file`.
constexpr RunModes run_modes_writing(const DisplayFile& file) {
  RunModes modes = 0;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    modes |= writes(mode, file) ? run_mode_bit(mode) : 0;
  }
  return modes;
}

enum class Severity {
  warns,  // callers see something unexpected, or the file is not as meant; runs work
  fails,  // a run of the configured run mode ends with an error or the configuration message
};

// The kinds of finding. The values each kind fills are those of its group in `found` below;
// a line is always quoted as the program reads it.
enum class Kind {
  // ---- Any file
  cannot_open,
  cannot_open_for_writing,  // a display file
  line_feeds,               // a line holds line feeds with no carriage return before them
  hidden_by_end_of_text,    // a 0x1A byte hides the bytes after it
  separator_look_alike,
  byte_order_mark,  // line 1 begins with the UTF-8 byte order mark
  utf8_text,
  input_not_a_file,  // a FIFO or a device, which the check does not read
  // ---- The display files
  cannot_create,     // a missing display file its directory does not take
  display_is_input,  // the same file as an input
  display_is_link,
  display_not_a_file,  // a FIFO, a device or a directory
  // ---- vpq.txt
  no_run_mode_line,
  run_mode_too_large,
  run_mode_out_of_range,
  run_mode_writes_nothing,
  run_mode_not_whole,
  run_mode_written_oddly,    // a whole run mode given in another form
  configuration_line_short,  // the line missing (line 2 or 3)
  header_too_wide,
  frame_too_wide,
  // ---- fortunes.dat
  no_count_line,
  count_too_large,
  // The count line's draw; the kind says what about the count line itself is not plain.
  count_empty,
  count_not_a_number,
  count_reads_as_zero,
  count_negative,
  count_not_whole,
  count_differs_from_entries,
  entries_never_drawn,  // a plain count whose draw leaves entries out over a day
  skipped_line_is_separator,
  entry_not_closed,
  reading_stops,      // the read after this line's predecessor fails
  unix_separators,    // lines "%" and no separator line
  unix_fortune_file,  // LF ends, lines "%", no count line
  // A Unix collection whose LF-only text makes a first line too long to read.
  unix_collection_too_long,
  strfile_index,  // the binary index of a Unix collection
  entry_too_tall,
  entry_without_text,
  entry_line_too_wide,
  // ---- info.bbs
  template_line_too_wide,
  template_not_ended,      // no separator ends the template part
  template_reading_stops,  // a line cannot be read before the part ends
  // ---- Any board file, and the board's directory
  link_refused,  // the name passes through a link another account owns
  // A display file whose file the file system cannot name, so a run cannot tell it is no
  // input.
  display_not_identified,
  // The board's directory, which an account other than the one judged can write. No run
  // ends by it, but another account can make every later run fail.
  directory_open_to_others,
  // A display file with more than one name in a directory another account may write.
  display_has_other_names,
  // The screens' lock file, which a run cannot take.
  lock_file_refused,
  // The screens' lock file, which accounts may open for reading: any of them can take a read
  // lock on it and hold every run until it gives up.
  lock_file_readable,
};

// Whole entry numbers from `first` to `last`.
struct EntryRange {
  double first = 0;
  double last = 0;
  friend bool operator==(const EntryRange&, const EntryRange&) = default;
};

// Entry numbers that the draw gives and that end a run, all with `error` in `step` of the
// generator, on `ticks` ticks of the day.
struct FailingEntries {
  std::uint32_t error = 0;
  Step step = Step::scan_for_entry;
  // Ascending. Singles, as the draw gives them: at a count of 2^24 there are over a million.
  std::vector<float> entries;
  std::uint64_t ticks = 0;
};

// How the runs that meet a finding end: with `error`, at `place` in the program, in the run
// modes `modes`. No field has a default, as in the groups' values below.
struct RunEnd {
  std::uint32_t error;
  RunModes modes;
  std::uint32_t place;
};

// A kind of finding among `Kinds`, the kinds whose sentences read one group's values. Only a
// constant kind of the group converts to it, so a finding of a kind the values do not fill
// does not compile.
template <Kind... Kinds>
class KindAmong {
 public:
  static constexpr bool has(Kind kind) { return ((kind == Kinds) || ...); }
  // Not constexpr: reached in a constant evaluation, it stops the compile.
  static void not_a_kind_of_this_group() {}
  // Implicit: a constant Kind stands for its group's kind.
  consteval KindAmong(Kind kind) : kind_(kind) {
    if (!has(kind)) {
      not_a_kind_of_this_group();
    }
  }
  constexpr Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// The values that each group of kinds fills, and that its sentences read. No field has a
// default, so that a record built without one of them does not compile (warnings are errors).
namespace found {

struct RunEnds {
  using Kinds =
      KindAmong<Kind::cannot_open_for_writing, Kind::cannot_create, Kind::no_run_mode_line,
                Kind::no_count_line, Kind::template_not_ended, Kind::template_reading_stops,
                Kind::link_refused, Kind::display_not_identified>;
  RunEnd end;
};
// `text`: a line as the program reads it; for cannot_open, the name in other case that is
// there, or "".
struct RunEndQuoting {
  using Kinds = KindAmong<Kind::cannot_open, Kind::display_is_input, Kind::run_mode_too_large,
                          Kind::count_too_large>;
  RunEnd end;
  std::string text;
};
// `lines`: the lines read (configuration_line_short), the lines "%" at the start
// (unix_collection_too_long), the screen's names (display_has_other_names).
struct RunEndCounting {
  using Kinds = KindAmong<Kind::configuration_line_short, Kind::unix_collection_too_long,
                          Kind::display_has_other_names>;
  RunEnd end;
  std::uint64_t lines;
};
// What a name that a run refuses is.
struct RunEndByName {
  using Kinds = KindAmong<Kind::input_not_a_file, Kind::lock_file_refused>;
  RunEnd end;
  NameKind name_kind;
};
// A display file that is no file: the runs it ends, or none for the null device, which a run
// writes without fault.
struct ScreenNotAFile {
  using Kinds = KindAmong<Kind::display_not_a_file>;
  std::optional<RunEnd> end;
  NameKind name_kind;
};
// The error of a read that ends the program's reading of the fortune file.
struct ReadingStops {
  using Kinds = KindAmong<Kind::reading_stops>;
  std::uint32_t error;
};
struct UnclosedEntry {
  using Kinds = KindAmong<Kind::entry_not_closed>;
  std::uint64_t entry;
  std::uint32_t error;
};
struct LookAlikeLine {
  using Kinds = KindAmong<Kind::separator_look_alike>;
  std::string text;
};
struct LineFeeds {
  using Kinds = KindAmong<Kind::line_feeds>;
  std::uint64_t line_feeds;  // in the line
  // More lines further on with the same trouble, which this finding names for all of them.
  std::uint64_t later_such_lines;
};
struct Utf8Lines {
  using Kinds = KindAmong<Kind::utf8_text>;
  std::string text;
  std::uint64_t later_such_lines;
};
struct HiddenBytes {
  using Kinds = KindAmong<Kind::hidden_by_end_of_text>;
  std::uint64_t bytes_after_end;
  bool more_after_end;  // the bytes after the end of text go on past those counted
};
struct NoValues {
  using Kinds = KindAmong<Kind::byte_order_mark>;
};
// Where a display file's symbolic link leads, "" for nowhere.
struct LinkTarget {
  using Kinds = KindAmong<Kind::display_is_link>;
  std::string text;
  bool outside_board;  // the link leads out of the board's directory
};
// The run mode line and the run mode read from it.
struct RunModeRead {
  using Kinds = KindAmong<Kind::run_mode_out_of_range, Kind::run_mode_writes_nothing,
                          Kind::run_mode_not_whole, Kind::run_mode_written_oddly>;
  std::string text;
  double number;
};
// A line's width, as a caller's screen shows it.
struct Width {
  using Kinds =
      KindAmong<Kind::header_too_wide, Kind::frame_too_wide, Kind::template_line_too_wide>;
  std::uint64_t columns;
};
struct EntryWidth {
  using Kinds = KindAmong<Kind::entry_line_too_wide>;
  std::uint64_t entry;  // an entry's number, as the draw gives it
  std::uint64_t columns;
};
// The count line's draw: `text` and `number` the count, `entries` the entries that can be
// shown, `draws` the entry numbers drawn, `failing` those that fail in `stage`, `never_drawn`
// the entries no tick draws. The kind says what about the count line itself is not plain.
struct Draw {
  using Kinds = KindAmong<Kind::count_empty, Kind::count_not_a_number, Kind::count_reads_as_zero,
                          Kind::count_negative, Kind::count_not_whole,
                          Kind::count_differs_from_entries, Kind::entries_never_drawn>;
  std::string text;
  double number;
  std::uint64_t entries;
  EntryRange draws;
  std::vector<FailingEntries> failing;
  std::vector<EntryRange> never_drawn;
  Stage stage;  // of the first generator a run calls, whose steps the failing entries name
};
struct Entry {
  using Kinds = KindAmong<Kind::skipped_line_is_separator, Kind::entry_without_text>;
  std::uint64_t entry;
};
struct TallEntry {
  using Kinds = KindAmong<Kind::entry_too_tall>;
  std::uint64_t entry;
  std::uint64_t lines;  // its text lines
};
// The lines "%" of a Unix collection.
struct UnixSeparators {
  using Kinds = KindAmong<Kind::unix_separators, Kind::unix_fortune_file>;
  std::uint64_t lines;
};
// The entries that a Unix collection's binary index indexes.
struct Indexed {
  using Kinds = KindAmong<Kind::strfile_index>;
  std::uint64_t entries;
};
// The board's directory: its owner's user id and its permission bits, and the account the
// check judges for; the names of both accounts where the host knows them, else "".
struct DirectoryWriters {
  using Kinds = KindAmong<Kind::directory_open_to_others>;
  std::uint32_t owner;
  std::uint32_t permissions;
  std::uint32_t user;
  std::string owner_name;
  std::string user_name;
};
// The lock file's permission bits.
struct LockBits {
  using Kinds = KindAmong<Kind::lock_file_readable>;
  std::uint32_t permissions;
};

}  // namespace found

using FindingValues =
    std::variant<found::RunEnds, found::RunEndQuoting, found::RunEndCounting, found::RunEndByName,
                 found::ScreenNotAFile, found::ReadingStops, found::UnclosedEntry,
                 found::LookAlikeLine, found::LineFeeds, found::Utf8Lines, found::HiddenBytes,
                 found::NoValues, found::LinkTarget, found::RunModeRead, found::Width,
                 found::EntryWidth, found::Draw, found::Entry, found::TallEntry,
                 found::UnixSeparators, found::Indexed, found::DirectoryWriters, found::LockBits>;

// True when exactly one group of `FindingValues` lists `kind`.
template <typename... Groups>
constexpr bool in_one_group(Kind kind, const std::variant<Groups...>* /*groups*/) {
  return ((Groups::Kinds::has(kind) ? 1 : 0) + ...) == 1;
}
constexpr bool every_kind_in_one_group() {
  for (auto kind = Kind::cannot_open; kind <= Kind::lock_file_readable;
       kind = static_cast<Kind>(static_cast<int>(kind) + 1)) {
    if (!in_one_group(kind, static_cast<const FindingValues*>(nullptr))) {
      return false;
    }
  }
  return true;
}
static_assert(every_kind_in_one_group(), "each kind of finding has the values of one group");

struct Finding {
  std::string file;
  std::uint32_t line = 0;  // counted as the program counts lines; 0 for the file as a whole
  Severity severity = Severity::warns;
  Kind kind;
  FindingValues values;
  // More lines after this one with the same finding, summed up in this record.
  std::uint64_t later_lines = 0;
  // Why `quorlith-check --fix` would leave the file as it is, for a finding whose remedy is
  // --fix; "" when --fix mends it (note_fix_refusals).
  std::string fix_refused;

  // A finding of `kind` with the values its sentence reads; it warns until Check::add judges
  // it.
  template <typename Values>
  static Finding of(std::string_view name, std::size_t at_line, typename Values::Kinds of_kind,
                    Values filled) {
    return Finding(name, at_line, of_kind.kind(), FindingValues(std::move(filled)));
  }
  // The values of the finding's kind, which are `Values`.
  template <typename Values>
  const Values& as() const {
    return std::get<Values>(values);
  }
  template <typename Values>
  Values& as() {
    return std::get<Values>(values);
  }

 private:
  Finding(std::string_view name, std::size_t at_line, Kind of_kind, FindingValues filled)
      : file(name),
        line(static_cast<std::uint32_t>(at_line)),
        kind(of_kind),
        values(std::move(filled)) {}
};

// How the runs that meet the finding end, if its kind ends runs (the count's draw names its
// failing steps in its own values).
std::optional<RunEnd> run_end_of(const Finding& finding);

// The check's exit statuses besides 0 (every run works and nothing is unsafe) and 2 (a usage
// error): a run will fail; or every run works, but other accounts may write the board.
inline constexpr int CHECK_RUN_FAILS = 1;
inline constexpr int CHECK_BOARD_UNSAFE = 3;

// The tool's exit status: CHECK_RUN_FAILS when a finding fails a run, else CHECK_BOARD_UNSAFE
// when a finding leaves the board open to other accounts, otherwise 0.
int check_status(const std::vector<Finding>& findings);

}  // namespace quorlith
