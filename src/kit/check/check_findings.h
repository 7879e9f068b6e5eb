// What quorlith-check finds, as records: the file and line, whether a run fails because of
// it, the kind of finding and the values it names. finding_sentence() is the one place that
// turns a record into the words the sysop reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "platform/platform.h"
#include "program/locations.h"

namespace quorlith {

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

// The kinds of finding, with the fields of the record each one fills. `text` is always a line
// as the program reads it; `error` and `modes` name the error a run ends with and the run
// modes.
enum class Kind {
  // ---- Any file
  cannot_open,              // error, modes
  cannot_open_for_writing,  // a display file: error, modes
  line_feeds,               // line_feeds: in the line; later_such_lines
  hidden_by_end_of_text,    // bytes_after_end, more_after_end
  separator_look_alike,     // text
  byte_order_mark,          // line 1 begins with the UTF-8 byte order mark
  utf8_text,                // later_such_lines
  // An input that is a FIFO or a device, which the check does not read: name_kind.
  input_not_a_file,
  // ---- The display files
  cannot_create,       // a missing display file its directory does not take: error, modes
  display_is_input,    // text: the input it is the same file as; error, modes
  display_is_link,     // text: where it leads, empty for nowhere; outside_board
  display_not_a_file,  // a FIFO or device: name_kind
  // ---- vpq.txt
  no_run_mode_line,          // error
  run_mode_too_large,        // text, error
  run_mode_out_of_range,     // text, number: the run mode read
  run_mode_writes_nothing,   // text, number (6)
  run_mode_not_whole,        // text, number
  run_mode_written_oddly,    // text, number: a whole run mode given in another form
  configuration_line_short,  // the line missing (line 2 or 3): error, modes, lines: lines read
  header_too_wide,           // columns
  frame_too_wide,            // columns
  // ---- fortunes.dat
  no_count_line,    // error, modes
  count_too_large,  // text, error, modes
  // The count line's draw: `text` and `number` the count, `entries` the entries that can be
  // shown, `draws` the entry numbers drawn, `failing` those that fail, `never_drawn` the
  // entries no tick draws. The kind says what about the count line itself is not plain.
  count_empty,
  count_not_a_number,
  count_reads_as_zero,
  count_negative,
  count_not_whole,
  count_differs_from_entries,
  entries_never_drawn,        // a plain count whose draw leaves entries out over a day
  skipped_line_is_separator,  // entry
  entry_not_closed,           // entry; error
  reading_stops,              // error: the read after this line's predecessor fails
  unix_separators,            // lines: lines "%"
  unix_fortune_file,          // LF ends, no count line: lines: lines "%"
  // A Unix collection whose LF-only text makes a first line too long to read: error, modes;
  // lines: the lines "%" seen at its start.
  unix_collection_too_long,
  strfile_index,        // the binary index of a Unix collection: entries: the entries it indexes
  entry_too_tall,       // entry; lines: its lines
  entry_without_text,   // entry
  entry_line_too_wide,  // columns; entry
  // ---- info.bbs
  template_line_too_wide,  // columns
  template_not_ended,      // error, modes: no separator ends the template part
  template_reading_stops,  // error, modes: a line cannot be read before the part ends
  // ---- Any board file, and the board's directory
  link_refused,  // the name passes through a link another account owns: error, modes
  // A display file whose file the file system cannot name, so a run cannot tell it is no
  // input: error, modes.
  display_not_identified,
  // The board's directory, which an account other than the one judged can write: owner,
  // permissions. No run ends by it, but another account can make every later run fail.
  directory_open_to_others,
  // A display file with more than one name in a directory another account may write: lines
  // (its names); error, modes.
  display_has_other_names,
  // The screens' lock file, which a run cannot take: name_kind (what it is; a regular file
  // the account may not write), error, modes.
  lock_file_refused,
  // The screens' lock file, which accounts may open for reading: permissions. Any of them
  // can take a read lock on it and hold every run until it gives up.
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

struct Finding {
  std::string file;
  std::uint32_t line = 0;  // counted as the program counts lines; 0 for the file as a whole
  Severity severity = Severity::warns;
  Kind kind = Kind::cannot_open;

  std::string text;
  double number = 0;
  std::uint64_t entry = 0;    // an entry's number, as the draw gives it
  std::uint64_t entries = 0;  // the entries a draw can show
  std::uint64_t lines = 0;    // a count of lines, as the kind says which
  std::uint64_t columns = 0;  // of the line, as a caller's screen shows it
  std::uint64_t line_feeds = 0;
  std::uint64_t bytes_after_end = 0;
  bool more_after_end = false;  // the bytes after the end of text go on past those counted
  bool outside_board = false;   // the link leads out of the board's directory
  // More lines further on with the same trouble, which this finding names for all of them.
  std::uint64_t later_such_lines = 0;
  std::uint32_t error = 0;
  RunModes modes = 0;
  EntryRange draws;
  std::vector<FailingEntries> failing;
  std::vector<EntryRange> never_drawn;
  NameKind name_kind = NameKind::regular_file;
  // More lines after this one with the same finding, summed up in this record.
  std::uint64_t later_lines = 0;
  // For a finding that fails: the place in the program where the run ends (for the count's
  // draw, the stage's place of step 0, to which each failing step is added).
  std::uint32_t place = 0;
  // Of a file or directory: its owner's user id and its permission bits.
  std::uint32_t owner = 0;
  std::uint32_t permissions = 0;
  std::uint32_t user = 0;  // the account the check judges for
  // The names of the owner's and the user's accounts, where the host knows them.
  std::string owner_name;
  std::string user_name;
  // Why `quorlith-check --fix` would leave the file as it is, for a finding whose remedy is
  // --fix; "" when --fix mends it (note_fix_refusals).
  std::string fix_refused;
};

// A number as the sentences write it: whole numbers in plain digits, others as the shortest
// decimal that reads back as the same single.
std::string number_text(double value);

// The finding's sentence: one plain sentence ending in a full stop.
std::string finding_sentence(const Finding& finding);

// The finding as the tool prints it: "fortunes.dat:12: Sentence." or "vpq.txt: Sentence.".
std::string finding_text(const Finding& finding);

// The check's exit statuses besides 0 (every run works and nothing is unsafe) and 2 (a usage
// error): a run will fail; or every run works, but other accounts may write the board.
inline constexpr int CHECK_RUN_FAILS = 1;
inline constexpr int CHECK_BOARD_UNSAFE = 3;

// The tool's exit status: CHECK_RUN_FAILS when a finding fails a run, else CHECK_BOARD_UNSAFE
// when a finding leaves the board open to other accounts, otherwise 0.
int check_status(const std::vector<Finding>& findings);

}  // namespace quorlith
