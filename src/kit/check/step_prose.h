// The words the sysop reads about each step of the program: what it does, what usually makes
// it fail and the usual remedy for an error there. --explain and the manual's table of
// locations both read them from here; the program itself shows none of them, so they stay out
// of its headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "program/locations.h"

namespace quorlith {

// A usual reason for a step to fail, and the error number it gives.
struct Cause {
  std::uint32_t error = 0;
  std::string_view words;  // completes "Usually ..."
};

// The remedy for `error` at a step, where it says more than the error's own. In `words`, FILE
// stands for the name of the file the step works on, SECONDS for LOCK_WAIT_SECONDS and LINES
// for CONFIGURATION_LINES in a word.
struct Remedy {
  std::uint32_t error = 0;
  std::string_view words;
};

// What the sysop reads about one step.
struct StepProse {
  Step step;
  std::string_view what;
  std::array<Cause, 2> usual;      // the most usual first; an error of 0 ends the list
  std::array<Remedy, 4> remedies;  // the step's own; an error of 0 ends the list
};

// The remedy for a missing file at any step whose row does not say otherwise.
inline constexpr Remedy MISSING_FILE = {
    ERROR_FILE_NOT_FOUND,
    "\"FILE\" is missing in the board directory: put it there, or run quorlith in the directory "
    "that holds it"};

inline constexpr Remedy UNREADABLE_INPUT = {
    ERROR_ACCESS_DENIED,
    "\"FILE\" cannot be read by the user the board runs as, or is a directory: give that user "
    "read permission"};
inline constexpr std::array<Remedy, 4> OPEN_INPUT_REMEDIES = {{UNREADABLE_INPUT, MISSING_FILE}};

// A run creates a missing display file, so only a name that leads nowhere fails to open.
inline constexpr std::string_view DANGLING_DISPLAY =
    "\"FILE\" is a symbolic link that leads to a name in a directory that does not exist (a "
    "dangling link), or the board directory went away during the run: remove the link or make "
    "it lead to a file of the board";

// Only the stores of the run mode and the count overflow, each from line 1 of its file.
inline constexpr std::array<Remedy, 4> STORE_REMEDIES = {
    {{ERROR_OVERFLOW,
      "the number on line 1 of \"FILE\" is too large, such as 1e39: write it plainly, as "
      "digits"}}};

// The end of a file that a read meets, told for that read.
constexpr std::array<Remedy, 4> at_end_of_file(std::string_view words) {
  return {{{ERROR_READ_PAST_END, words}}};
}

inline constexpr std::string_view EMPTY_FILE = "\"FILE\" is empty or begins with a 0x1A byte";
inline constexpr std::string_view SHORT_CONFIGURATION =
    "\"FILE\" has fewer than LINES lines: line 2 is the header line, line 3 the frame line";

inline constexpr Cause MISSING_INPUT = {ERROR_FILE_NOT_FOUND, "the file is missing"};
inline constexpr Cause INPUT_NOT_READABLE = {ERROR_ACCESS_DENIED,
                                             "the user the board runs as cannot read it"};
inline constexpr Cause EMPTY_INPUT = {ERROR_READ_PAST_END,
                                      "the file is empty or begins with a 0x1A byte"};
inline constexpr Cause DISK_FULL = {ERROR_DISK_FULL, "the disk is full"};
inline constexpr Cause DISK_FAULT = {ERROR_DEVICE_IO, "a fault of the disk"};

// One row a step, in the order of STEPS.
inline constexpr std::array<StepProse, STEPS.size()> STEP_PROSE = {{
    {Step::open_configuration,
     "opening the configuration file",
     {{MISSING_INPUT, INPUT_NOT_READABLE}},
     OPEN_INPUT_REMEDIES},
    {Step::read_run_mode,
     "reading line 1, the run mode",
     {{EMPTY_INPUT}},
     at_end_of_file(EMPTY_FILE)},
    {Step::close_configuration, "closing the configuration file", {{DISK_FAULT}}, {}},
    {Step::store_run_mode,
     "storing the run mode",
     {{{ERROR_OVERFLOW, "the run mode is too large for a number, such as 1e39"}}},
     STORE_REMEDIES},
    {Step::open_fortunes,
     "opening the fortune file",
     {{MISSING_INPUT, INPUT_NOT_READABLE}},
     OPEN_INPUT_REMEDIES},
    {Step::open_display,
     "opening the display file for writing",
     {{{ERROR_ACCESS_DENIED,
        "the file is read-only, a directory, or in a directory the board's user cannot write"},
       {ERROR_PROTECTED_OR_IN_USE,
        "another run keeps it locked, or it is an input file under another name"}}},
     {{{ERROR_ACCESS_DENIED,
        "the directory or \"FILE\" is not writable by the user the board runs as, or \"FILE\" "
        "is a directory: give that user write permission"},
       // Every way a run ends so while opening its display file: the lock it waits for, the
       // rule that no input is emptied, and a file system that takes no writes.
       {ERROR_PROTECTED_OR_IN_USE,
        "another run of quorlith, or another program, held a lock on \"FILE\" for more than "
        "SECONDS seconds; or \"FILE\" is one of the board's input files under another name (a "
        "link), which a run refuses to empty; or the file system that holds it is read-only: "
        "let the other run finish first, make \"FILE\" a file of its own, or mount the file "
        "system for writing"},
       {ERROR_FILE_NOT_FOUND, DANGLING_DISPLAY},
       {ERROR_PATH_NOT_FOUND, DANGLING_DISPLAY}}}},
    {Step::open_template,
     "opening the banner template",
     {{MISSING_INPUT, INPUT_NOT_READABLE}},
     OPEN_INPUT_REMEDIES},
    {Step::read_count,
     "reading the count line",
     {{EMPTY_INPUT, {ERROR_LINE_TOO_LONG, "its LF-only line ends make the file one long line"}}},
     at_end_of_file(EMPTY_FILE)},
    {Step::store_count,
     "storing the count",
     {{{ERROR_OVERFLOW, "the count is too large for a number, such as 1e39"}}},
     STORE_REMEDIES},
    // The draw takes no memory and its entry number never exceeds the count, so no run ends
    // there.
    {Step::draw_entry, "drawing the entry number", {}, {}},
    {Step::read_template_line,
     "reading the template part",
     {{{ERROR_READ_PAST_END, "the template has no line \"*\" to end its template part"}}},
     at_end_of_file("\"FILE\" has no line \"*\" that ends its template part: add one after the "
                    "template")},
    {Step::write_template_line, "writing a template line", {{DISK_FULL}}, {}},
    {Step::write_opening_line, "writing the opening line", {{DISK_FULL}}, {}},
    {Step::read_header,
     "reading line 2, the header line",
     {{{ERROR_READ_PAST_END, "the configuration file has only one line"}}},
     at_end_of_file(SHORT_CONFIGURATION)},
    {Step::write_header, "writing the header line", {{DISK_FULL}}, {}},
    {Step::read_frame,
     "reading line 3, the frame line",
     {{{ERROR_READ_PAST_END, "the configuration file has only two lines"}}},
     at_end_of_file(SHORT_CONFIGURATION)},
    {Step::write_frame, "writing the frame line", {{DISK_FULL}}, {}},
    {Step::scan_for_entry,
     "looking for the drawn entry",
     {{{ERROR_READ_PAST_END,
        "the count is larger than the number of entries by two or more, or negative"},
       {ERROR_LINE_TOO_LONG, "its LF-only line ends make the rest of the file one long line"}}},
     at_end_of_file("the count on line 1 of \"FILE\" is larger than the number of entries, or "
                    "negative: `quorlith-check --fix` makes it the number of entries")},
    // A count one too large finds its entry's separator, the file's last line, and fails here.
    {Step::read_skipped_line,
     "reading the drawn entry's skipped line",
     {{{ERROR_READ_PAST_END,
        "the count is one larger than the number of entries, so the drawn entry's separator is "
        "the one that closes the last entry, and the file ends there"}}},
     at_end_of_file("\"FILE\" ends right after the separator line of the drawn entry: give "
                    "every entry its skipped line, its text and a closing line \"*\"")},
    {Step::read_entry_line,
     "reading a line of the drawn entry",
     {{{ERROR_READ_PAST_END, "the last entry is not closed by a line \"*\""}}},
     at_end_of_file("the drawn entry is not closed by a line \"*\": end \"FILE\" with a "
                    "separator line")},
    {Step::write_entry_line, "writing a line of the fortune", {{DISK_FULL}}, {}},
    {Step::write_closing_frame, "writing the closing frame line", {{DISK_FULL}}, {}},
    {Step::write_closing_code, "writing the closing code", {{DISK_FULL}}, {}},
    {Step::close_fortunes, "closing the fortune file", {{DISK_FAULT}}, {}},
    {Step::close_display,
     "closing the display file",
     {{{ERROR_GENERAL_FAILURE,
        "a network file system that tells of a full disk only when the file is closed"},
       DISK_FAULT}},
     {}},
    {Step::close_template, "closing the banner template", {{DISK_FAULT}}, {}},
}};

// Each row is its step's, and every cause and remedy it names is an error of that step.
constexpr bool prose_fits_steps() {
  for (std::size_t i = 0; i < STEPS.size(); ++i) {
    const StepProse& prose = STEP_PROSE[i];
    if (prose.step != STEPS[i].step) {
      return false;
    }
    for (const Cause& cause : prose.usual) {
      if (cause.error != 0 && !STEPS[i].errors.has(cause.error)) {
        return false;
      }
    }
    for (const Remedy& remedy : prose.remedies) {
      if (remedy.error != 0 && !STEPS[i].errors.has(remedy.error)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(prose_fits_steps(), "each step's words are its own and tell of its errors");

// The words about `step`, one of STEPS.
inline const StepProse& prose_of(const StepInfo& step) {
  return STEP_PROSE[static_cast<std::size_t>(&step - STEPS.data())];
}

}  // namespace quorlith
