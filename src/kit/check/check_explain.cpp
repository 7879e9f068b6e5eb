// What a report means comes from the program's table of steps: the place names the step, and
// the step's row gives every error a run can end with there, so a report the program cannot
// give is refused.
#include "kit/check/check_explain.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/board.h"
#include "kit/check/check_findings.h"
#include "kit/common/report_text.h"
#include "platform/platform.h"
#include "program/locations.h"

namespace quorlith {
namespace {

std::string quoted_name(std::string_view file) {
  return "\"" + std::string(file) + "\"";
}

// The usual remedy for `error` at `step` on `file`, where it says more than the error's own.
std::optional<std::string> remedy_at(std::uint32_t error, const StepInfo& info,
                                     std::string_view file) {
  const Step step = info.step;
  const Action action = info.action;
  const std::string name = quoted_name(file);
  if (error == ERROR_READ_PAST_END) {
    switch (step) {
      case Step::scan_for_entry:
        return "the count on line 1 of " + name +
               " is larger than the number of entries, or negative: `quorlith-check --fix` "
               "makes it the number of entries";
      case Step::read_skipped_line:
        return name +
               " ends right after the separator line of the drawn entry: give every "
               "entry its skipped line, its text and a closing line \"*\"";
      case Step::read_entry_line:
        return "the drawn entry is not closed by a line \"*\": end " + name +
               " with a separator line";
      case Step::read_template_line:
        return name +
               " has no line \"*\" that ends its template part: add one after the "
               "template";
      case Step::read_header:
      case Step::read_frame:
        return name +
               " has fewer than three lines: line 2 is the header line, line 3 the "
               "frame line";
      case Step::read_run_mode:
      case Step::read_count:
        return name + " is empty or begins with a 0x1A byte";
      case Step::open_fortunes:
      case Step::open_display:
      case Step::open_configuration:
      case Step::open_template:
      case Step::store_count:
      case Step::draw_entry:
      case Step::write_template_line:
      case Step::write_opening_line:
      case Step::write_header:
      case Step::write_frame:
      case Step::write_entry_line:
      case Step::write_closing_frame:
      case Step::write_closing_code:
      case Step::close_fortunes:
      case Step::close_display:
      case Step::close_configuration:
      case Step::close_template:
      case Step::store_run_mode:
        // Only a read meets the end of a file; the table keeps the rest from here.
        return std::nullopt;
    }
  }
  if (error == ERROR_ACCESS_DENIED && action == Action::open_display) {
    return "the directory or " + name + " is not writable by the user the board runs as, or " +
           name + " is a directory: give that user write permission";
  }
  if (error == ERROR_PROTECTED_OR_IN_USE && action == Action::open_display) {
    // Every way a run ends so while opening its display file: the lock it waits for, the
    // rule that no input is emptied, and a file system that takes no writes.
    return "another run of quorlith, or another program, held a lock on " + name +
           " for more than " + std::to_string(LOCK_WAIT_SECONDS) + " seconds; or " + name +
           " is one of the board's input files under another name (a link), which a run "
           "refuses to empty; or the file system that holds it is read-only: let the other "
           "run finish first, make " +
           name + " a file of its own, or mount the file system for writing";
  }
  if (error == ERROR_ACCESS_DENIED && action == Action::open_input) {
    return name +
           " cannot be read by the user the board runs as, or is a directory: give "
           "that user read permission";
  }
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
      action == Action::open_display) {
    // A run creates a missing display file, so only a name that leads nowhere fails here.
    return name +
           " is a symbolic link that leads to a name in a directory that does not exist (a "
           "dangling link), or the board directory went away during the run: remove the link "
           "or make it lead to a file of the board";
  }
  if (error == ERROR_FILE_NOT_FOUND) {
    return name +
           " is missing in the board directory: put it there, or run quorlith in the "
           "directory that holds it";
  }
  if (error == ERROR_OVERFLOW) {
    // Only the stores of the run mode and the count overflow, each from line 1 of its file.
    return "the number on line 1 of " + name +
           " is too large, such as 1e39: write it plainly, as digits";
  }
  return std::nullopt;
}

std::string run_modes_phrase(RunModes modes) {
  std::string phrase;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    if ((modes & run_mode_bit(mode)) != 0) {
      phrase += phrase.empty() ? std::to_string(mode) : " and " + std::to_string(mode);
    }
  }
  return "run modes " + phrase;
}

// The stage of place `number` in words.
std::string stage_words(std::uint32_t number) {
  const std::uint32_t stage = number / 100;
  if (stage == static_cast<std::uint32_t>(Stage::configuration)) {
    return "reading the run mode at the start of every run";
  }
  const DisplayFile& display = DISPLAY_FILES[stage - static_cast<std::uint32_t>(Stage::ansi)];
  return "writing " + quoted_name(display.name) + " (" +
         run_modes_phrase(run_modes_writing(display)) + ")";
}

// What a report holds: the error number, and the place when it gives one.
struct ReportNumbers {
  std::uint32_t error;
  std::optional<std::uint32_t> place;
};

// `text` in lower case, for reports copied in any case: "ERROR 62 AT PGM-CTR: 316".
std::string lowered(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

// The error number and the place in `report`, if it holds them: "Error N at pgm-ctr: L" in
// the text, or "N L", or the error number alone ("Error N" or "N").
std::optional<ReportNumbers> numbers_of(std::string_view original) {
  const std::string lower = lowered(original);
  const std::string_view report = lower;
  const auto number_at = [](std::string_view text,
                            std::size_t& at) -> std::optional<std::uint32_t> {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
      ++at;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + at) {
      return std::nullopt;
    }
    at = static_cast<std::size_t>(end - text.data());
    return value;
  };
  const auto nothing_after = [&report](std::size_t at) {
    return report.find_first_not_of(" \t\r\n", at) == std::string_view::npos;
  };
  constexpr std::string_view ERROR_WORD = "error";
  constexpr std::string_view PLACE_WORDS = "at pgm-ctr:";
  if (const auto start = report.find(ERROR_WORD); start != std::string_view::npos) {
    std::size_t at = start + ERROR_WORD.size();
    const auto error = number_at(report, at);
    if (!error) {
      return std::nullopt;
    }
    while (at < report.size() && report[at] == ' ') {
      ++at;
    }
    if (report.substr(at, PLACE_WORDS.size()) != PLACE_WORDS) {
      // "Error 62" and nothing more: the number alone, whose place the sysop did not copy.
      return start == report.find_first_not_of(" \t\r\n") && nothing_after(at)
                 ? std::optional<ReportNumbers>({*error, std::nullopt})
                 : std::nullopt;
    }
    at += PLACE_WORDS.size();
    const auto place = number_at(report, at);
    if (!place) {
      return std::nullopt;
    }
    return ReportNumbers{*error, *place};
  }
  std::size_t at = 0;
  const auto error = number_at(report, at);
  if (!error) {
    return std::nullopt;
  }
  if (nothing_after(at)) {
    return ReportNumbers{*error, std::nullopt};
  }
  const auto place = number_at(report, at);
  if (!place || !nothing_after(at)) {
    return std::nullopt;
  }
  return ReportNumbers{*error, *place};
}

// An error number without its place: what it means wherever it happens, how many places
// can end with it, and that the place tells the file and the step.
Explanation explain_error_alone(std::uint32_t error) {
  const ErrorWords* words = error_words(error);
  std::size_t places = 0;
  for (const Place& place : all_places()) {
    places += place.step->errors.has(error) ? std::size_t{1} : std::size_t{0};
  }
  if (words == nullptr || places == 0) {
    return {false, "Quorlith never ends with error " + std::to_string(error) + ".\n"};
  }
  std::string remedy(words->remedy);
  if (const auto at = remedy.find("FILE"); at != std::string::npos) {
    remedy.replace(at, 4, "the file");
  }
  return {true, "Error " + std::to_string(error) + "\n" +
                    "Where: the report's place was not given; a run can end with error " +
                    std::to_string(error) + " at " + std::to_string(places) +
                    " places, and the number after \"at pgm-ctr:\" in the report names the "
                    "file and the step: give the whole line for those.\n" +
                    "What: " + error_phrase(error) + ": " + std::string(words->meaning) + ".\n" +
                    "Usual remedy: " + remedy + ".\n"};
}

// The run modes in words, from 1 to the one that writes nothing.
std::string run_modes_listed() {
  std::string listed = std::to_string(RUN_MODE_ALL) + " writes every display file";
  for (const DisplayFile& display : DISPLAY_FILES) {
    listed += ", " + std::to_string(display.run_mode) + " " + quoted_name(display.name);
  }
  return listed + ", " + std::to_string(RUN_MODE_NONE) + " none";
}

// The configuration message is the program's other way to end early: no error number, no
// place, and always the same cause.
Explanation explain_configuration_message() {
  const std::string file = quoted_name(CONFIGURATION_FILE);
  return {true, std::string(CONFIGURATION_MESSAGE) + "\n" +
                    "Where: reading the run mode at the start of every run; the file: " + file +
                    ".\n" + "What: the configuration message: line 1 of " + file +
                    " gives a run mode below " + std::to_string(LOWEST_RUN_MODE) + " or above " +
                    std::to_string(HIGHEST_RUN_MODE) +
                    " (a line that holds no number reads as 0), so the run wrote no display "
                    "file.\n" +
                    "Usual remedy: make line 1 of " + file + " a run mode from " +
                    std::to_string(LOWEST_RUN_MODE) + " to " + std::to_string(HIGHEST_RUN_MODE) +
                    " (" + run_modes_listed() + "); quorlith-check tells how it reads the line.\n"};
}

}  // namespace

Explanation explain_report(std::string_view report) {
  const auto numbers = numbers_of(report);
  if (!numbers && lowered(report).find(CONFIGURATION_MESSAGE) != std::string::npos) {
    return explain_configuration_message();
  }
  if (!numbers) {
    return {false,
            "This is not a report of quorlith: give the line \"Error N at pgm-ctr: L\", the "
            "two numbers N and L, or the error number N alone.\n"};
  }
  if (!numbers->place) {
    return explain_error_alone(numbers->error);
  }
  const std::uint32_t error = numbers->error;
  const std::uint32_t number = *numbers->place;
  const Place* place = find_place(number);
  if (place == nullptr) {
    return {false, "No place of quorlith has the number " + std::to_string(number) + ".\n"};
  }
  const ErrorWords* words = error_words(error);
  if (words == nullptr || !place->step->errors.has(error)) {
    return {false, "Quorlith never ends with error " + std::to_string(error) + " at place " +
                       std::to_string(number) + " (" + std::string(place->step->what) + ").\n"};
  }
  const std::string file = quoted_name(place->file);
  std::string text =
      "Error " + std::to_string(error) + " at pgm-ctr: " + std::to_string(number) + "\n";
  text += "Where: " + stage_words(number) + "; the step: " + std::string(place->step->what) +
          "; the file: " + file + ".\n";
  text += "What: " + error_phrase(error) + ": " + std::string(words->meaning) + ".\n";
  std::string remedy =
      remedy_at(error, *place->step, place->file).value_or(std::string(words->remedy));
  if (const auto at = remedy.find("FILE"); at != std::string::npos) {
    remedy.replace(at, 4, std::string(place->file));
  }
  text += "Usual remedy: " + remedy + ".\n";
  return {true, text};
}

}  // namespace quorlith
