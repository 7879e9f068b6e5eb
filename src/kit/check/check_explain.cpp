// What a report means comes from the program's table of steps: the place names the step, and
// the step's row gives every error a run can end with there, so a report the program cannot
// give is refused. The words about the step and its remedies are the kit's step prose.
#include "kit/check/check_explain.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "board/board.h"
#include "kit/check/check_findings.h"
#include "kit/check/sentence_pieces.h"
#include "kit/check/step_prose.h"
#include "kit/common/report_text.h"
#include "platform/platform.h"
#include "program/locations.h"

namespace quorlith {
namespace {

std::string quoted_name(std::string_view file) {
  return "\"" + std::string(file) + "\"";
}

// `words` with FILE made the name of `file`, SECONDS the lock's wait and LINES the lines of
// the configuration file in a word.
std::string remedy_words(std::string_view words, std::string_view file) {
  std::string text(words);
  const auto put = [&text](std::string_view mark, const std::string& value) {
    for (auto at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size())) {
      text.replace(at, mark.size(), value);
    }
  };
  put("SECONDS", std::to_string(LOCK_WAIT_SECONDS));
  put("LINES", number_word(CONFIGURATION_LINES));
  put("FILE", std::string(file));
  return text;
}

// The usual remedy for `error` at `step` on `file`, where it says more than the error's own.
std::optional<std::string> remedy_at(std::uint32_t error, const StepInfo& step,
                                     std::string_view file) {
  for (const Remedy& remedy : prose_of(step).remedies) {
    if (remedy.error == error) {
      return remedy_words(remedy.words, file);
    }
  }
  if (error == MISSING_FILE.error) {
    return remedy_words(MISSING_FILE.words, file);
  }
  return std::nullopt;
}

std::string run_modes_phrase(RunModes modes) {
  std::string phrase;
  // Modes are tried in ascending order, so the phrase is sorted whatever way the set was built. A
  // set with bits 1 and 2 (the value 6) gives "run modes 1 and 2"; an empty set would leave the
  // phrase without a number.
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    if ((modes & run_mode_bit(mode)) != 0) {
      phrase += phrase.empty() ? std::to_string(mode) : " and " + std::to_string(mode);
    }
  }
  return "run modes " + phrase;
}

// The stage of place `number` in words.
std::string stage_words(std::uint32_t number) {
  const std::uint32_t stage = Location{number}.stage();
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
  // The report counts as known although it has neither error number nor place.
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
                       std::to_string(number) + " (" + std::string(prose_of(*place->step).what) +
                       ").\n"};
  }
  const std::string file = quoted_name(place->file);
  std::string text =
      "Error " + std::to_string(error) + " at pgm-ctr: " + std::to_string(number) + "\n";
  text += "Where: " + stage_words(number) +
          "; the step: " + std::string(prose_of(*place->step).what) + "; the file: " + file + ".\n";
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
