/*
 * Turns the recorded values of a configuration or template finding into the one English sentence
 * that reports it. Each function builds its string from its arguments and the board's constants,
 * keeps no state and can be called in any order. The sentences on a run mode that was read as a
 * number share one opening clause, and those on wide lines share one helper, so a change of
 * wording there reaches all of them.
 */
#include "kit/check/configuration_sentences.h"

#include <algorithm>
#include <string>

#include "board/board.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith::sentences {
namespace {

// Gives a clause without a full stop: each caller goes on from it with a comma and ends the
// sentence itself.
std::string run_mode_reads(const found::RunModeRead& values) {
  return "The run mode " + quoted(values.text) + " reads as " + number_text(values.number);
}

}  // namespace

std::string no_run_mode_line(const found::RunEnds& values) {
  return first_line_unread(values.end, "line 1", "line 1");
}

std::string run_mode_too_large(const found::RunEndQuoting& values) {
  return "The run mode " + quoted(values.text) + " is too large for the program's numbers, so " +
         runs_end(values.end) + ".";
}

std::string run_mode_out_of_range(const found::RunModeRead& values) {
  return run_mode_reads(values) + ", outside " + std::to_string(LOWEST_RUN_MODE) + " to " +
         std::to_string(HIGHEST_RUN_MODE) + ", so every run shows \"" +
         std::string(CONFIGURATION_MESSAGE) + "\" and writes no display file.";
}

std::string run_mode_writes_nothing(const found::RunModeRead& values) {
  return run_mode_reads(values) + ", which writes no display file.";
}

std::string run_mode_not_whole(const found::RunModeRead& values) {
  return run_mode_reads(values) + ", not a whole number, so no display file is written.";
}

std::string run_mode_written_oddly(const found::RunModeRead& values) {
  return run_mode_reads(values) + ", which writes " + display_files_of(values.number) + ".";
}

// Takes a finding on line CONFIGURATION_LINES for the frame line and one on any other line for the
// header line, so it fits only findings on these two. The same label names the line that failed
// and the line the runs were reading when they ended.
std::string configuration_line_short(const Finding& finding, const found::RunEndCounting& values) {
  const std::string line =
      "line " + std::to_string(finding.line) +
      (finding.line == CONFIGURATION_LINES ? ", the frame line" : ", the header line");
  // The number of lines explains the failure only when the file ended too soon; after another read
  // error the sentence names the unread line instead. Either clause opens the sentence, hence the
  // capital.
  return capitalised(values.end.error == ERROR_READ_PAST_END
                         ? "the file has only " + count_of(values.lines, "line", "lines") +
                               ", fewer than " + number_word(CONFIGURATION_LINES)
                         : unread_line(values.end.error, line)) +
         ", so " + runs_end(values.end) + " when they read " + line + "; run mode " +
         std::to_string(RUN_MODE_NONE) + " is not affected.";
}

std::string header_too_wide(const found::Width& values) {
  return wraps("The header line", values.columns);
}

std::string frame_too_wide(const found::Width& values) {
  return wraps("The frame line", values.columns);
}

std::string template_line_too_wide(const found::Width& values) {
  return wraps("This template line", values.columns);
}

std::string template_not_ended(const found::RunEnds& values) {
  return "The file has no separator line " + separator_in_quotes() +
         " to end the template part, so " + runs_end(values.end) +
         " after copying all of it to \"" + std::string(BANNER_FILE) + "\".";
}

std::string template_reading_stops(const found::RunEnds& values) {
  return capitalised(unread_line(values.end.error, "this line")) +
         " before the template part has ended, so " + runs_end(values.end) + ".";
}

}  // namespace quorlith::sentences
