/*
 * Picks the sentence function that belongs to a finding's kind, hands it the values recorded for
 * that kind and, for printing, puts the file and line in front. finding_text calls
 * finding_sentence, whose switch sends a kind either straight to `said` or, where one finding can
 * stand for several lines, through `or_later_lines`, which falls back on `said` when there are no
 * later lines. The sentence functions come in two shapes, with and without the finding itself, and
 * the two overloads of `said` hide that difference from the switch. Nothing here keeps state
 * between calls.
 */
#include "kit/check/finding_sentence.h"

#include <string>
#include <string_view>

#include "board/limits.h"
#include "kit/check/configuration_sentences.h"
#include "kit/check/file_sentences.h"
#include "kit/check/fortune_sentences.h"
#include "kit/check/sentence_pieces.h"
#include "kit/check/sharing_sentences.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// The sentence of a kind, from its values alone or with the finding's file and line.
template <typename Values>
using Sentence = std::string (*)(const Values&);
// For sentences that need the finding's file or line, or pass the finding on to build a remedy.
template <typename Values>
using FileSentence = std::string (*)(const Finding&, const Values&);

// The sentence of a finding of kind `K`, from the values of its kind's group: a sentence of
// another group's values does not compile.
template <Kind K, typename Values>
std::string said(const Finding& finding, Sentence<Values> sentence) {
  // K comes from the case label and Values is deduced from the sentence function, so a wrong
  // pairing of the two stops the build. The check does not look at `finding.kind`: the switch must
  // have matched it to K already, or `as` would be asked for the values of another group.
  static_assert(Values::Kinds::has(K), "the sentence reads the values of the finding's kind");
  return sentence(finding.as<Values>());
}
// The number of parameters decides between the overloads: deduction fails here for a function that
// takes only values, and above for one that takes the finding too, so a sentence function of
// either shape fits exactly one of them.
template <Kind K, typename Values>
std::string said(const Finding& finding, FileSentence<Values> sentence) {
  static_assert(Values::Kinds::has(K), "the sentence reads the values of the finding's kind");
  return sentence(finding, finding.as<Values>());
}

// The sentence for a finding that sums up `finding.later_lines` lines after it, else the
// finding's own.
template <Kind K, typename KindSentence>
std::string or_later_lines(const Finding& finding, std::string_view words, KindSentence sentence) {
  // The kind's own sentence speaks of one line and its values, so it serves only when no later
  // lines are summed up. KindSentence is left open so that both shapes of function can be passed
  // on to `said`.
  if (finding.later_lines == 0) {
    return said<K>(finding, sentence);
  }
  // `words` has to begin with a plural verb and end without a full stop. With 3 later lines, a
  // separator look-alike gives "This line and 3 more lines after it look like separator lines and
  // are not."
  return "This line and " + count_of(finding.later_lines, "more line", "more lines") +
         " after it " + std::string(words) + ".";
}

// The words that sum up the lines after a listed finding of a kind that wraps.
std::string wider_lines() {
  // The limit a line is held to and the width named for the screen are two separate constants, so
  // the sentence must not give one number for both.
  return "are wider than " + std::to_string(SCREEN_COLUMNS) + " columns and wrap on an " +
         std::to_string(SCREEN_WIDTH) + "-column screen";
}

// The words that sum up the entries after a listed entry too tall for the screen.
std::string taller_entries() {
  // The limit is FORTUNE_ROWS and not SCREEN_ROWS, since the header and the frame lines take up
  // part of the same screen.
  return "begin entries of more than " + std::to_string(FORTUNE_ROWS) +
         " lines, which scroll off a " + std::to_string(SCREEN_ROWS) + "-line screen";
}

}  // namespace

std::string finding_sentence(const Finding& finding) {
  // Without a default label, a compiler that warns of unhandled enumerators can point out a kind
  // that has no case here. A new kind needs a sentence function and a case. The build rejects a
  // function that reads another group's values, but not a wrong one of the same group:
  // `frame_too_wide` under `header_too_wide` would compile, as both read found::Width.
  switch (finding.kind) {
    case Kind::cannot_open:
      return said<Kind::cannot_open>(finding, sentences::cannot_open);
    case Kind::cannot_open_for_writing:
      return said<Kind::cannot_open_for_writing>(finding, sentences::cannot_open_for_writing);
    case Kind::line_feeds:
      return said<Kind::line_feeds>(finding, sentences::line_feeds);
    case Kind::hidden_by_end_of_text:
      return said<Kind::hidden_by_end_of_text>(finding, sentences::hidden_by_end_of_text);
    case Kind::separator_look_alike:
      // A kind whose findings can carry `later_lines` has to go through or_later_lines; with
      // `said` alone the lines summed up in the finding would go unmentioned.
      return or_later_lines<Kind::separator_look_alike>(
          finding, "look like separator lines and are not", sentences::separator_look_alike);
    case Kind::byte_order_mark:
      return said<Kind::byte_order_mark>(finding, sentences::byte_order_mark);
    case Kind::utf8_text:
      return said<Kind::utf8_text>(finding, sentences::utf8_text);
    case Kind::input_not_a_file:
      return said<Kind::input_not_a_file>(finding, sentences::input_not_a_file);
    case Kind::cannot_create:
      return said<Kind::cannot_create>(finding, sentences::cannot_create);
    case Kind::display_is_input:
      return said<Kind::display_is_input>(finding, sentences::display_is_input);
    case Kind::display_is_link:
      return said<Kind::display_is_link>(finding, sentences::display_is_link);
    case Kind::display_not_a_file:
      return said<Kind::display_not_a_file>(finding, sentences::display_not_a_file);
    case Kind::no_run_mode_line:
      return said<Kind::no_run_mode_line>(finding, sentences::no_run_mode_line);
    case Kind::run_mode_too_large:
      return said<Kind::run_mode_too_large>(finding, sentences::run_mode_too_large);
    case Kind::run_mode_out_of_range:
      return said<Kind::run_mode_out_of_range>(finding, sentences::run_mode_out_of_range);
    case Kind::run_mode_writes_nothing:
      return said<Kind::run_mode_writes_nothing>(finding, sentences::run_mode_writes_nothing);
    case Kind::run_mode_not_whole:
      return said<Kind::run_mode_not_whole>(finding, sentences::run_mode_not_whole);
    case Kind::run_mode_written_oddly:
      return said<Kind::run_mode_written_oddly>(finding, sentences::run_mode_written_oddly);
    case Kind::configuration_line_short:
      return said<Kind::configuration_line_short>(finding, sentences::configuration_line_short);
    // The header and the frame are a single line each, so there are no later lines to sum up,
    // unlike the template and entry lines that wrap.
    case Kind::header_too_wide:
      return said<Kind::header_too_wide>(finding, sentences::header_too_wide);
    case Kind::frame_too_wide:
      return said<Kind::frame_too_wide>(finding, sentences::frame_too_wide);
    case Kind::no_count_line:
      return said<Kind::no_count_line>(finding, sentences::no_count_line);
    case Kind::count_too_large:
      return said<Kind::count_too_large>(finding, sentences::count_too_large);
    case Kind::count_empty:
      return said<Kind::count_empty>(finding, sentences::count_empty);
    case Kind::count_not_a_number:
      return said<Kind::count_not_a_number>(finding, sentences::count_not_a_number);
    case Kind::count_reads_as_zero:
      return said<Kind::count_reads_as_zero>(finding, sentences::count_reads_as_zero);
    case Kind::count_negative:
      return said<Kind::count_negative>(finding, sentences::count_negative);
    case Kind::count_not_whole:
      return said<Kind::count_not_whole>(finding, sentences::count_not_whole);
    case Kind::count_differs_from_entries:
      return said<Kind::count_differs_from_entries>(finding, sentences::count_differs_from_entries);
    case Kind::entries_never_drawn:
      return said<Kind::entries_never_drawn>(finding, sentences::entries_never_drawn);
    case Kind::skipped_line_is_separator:
      return or_later_lines<Kind::skipped_line_is_separator>(
          finding, "are separator lines standing as skipped lines",
          sentences::skipped_line_is_separator);
    case Kind::entry_not_closed:
      return said<Kind::entry_not_closed>(finding, sentences::entry_not_closed);
    case Kind::reading_stops:
      return said<Kind::reading_stops>(finding, sentences::reading_stops);
    case Kind::unix_separators:
      return said<Kind::unix_separators>(finding, sentences::unix_separators);
    case Kind::unix_fortune_file:
      return said<Kind::unix_fortune_file>(finding, sentences::unix_fortune_file);
    case Kind::unix_collection_too_long:
      return said<Kind::unix_collection_too_long>(finding, sentences::unix_collection_too_long);
    case Kind::strfile_index:
      return said<Kind::strfile_index>(finding, sentences::strfile_index);
    case Kind::entry_too_tall:
      // taller_entries returns a temporary string that `words` only views. It lives until the
      // whole return expression is done, and or_later_lines has copied the words into its result
      // by then. The same holds for wider_lines below; keeping such a view for later use would
      // leave it dangling.
      return or_later_lines<Kind::entry_too_tall>(finding, taller_entries(),
                                                  sentences::entry_too_tall);
    case Kind::entry_without_text:
      return or_later_lines<Kind::entry_without_text>(finding, "are entries with no text lines",
                                                      sentences::entry_without_text);
    case Kind::entry_line_too_wide:
      return or_later_lines<Kind::entry_line_too_wide>(finding, wider_lines(),
                                                       sentences::entry_line_too_wide);
    case Kind::template_line_too_wide:
      return or_later_lines<Kind::template_line_too_wide>(finding, wider_lines(),
                                                          sentences::template_line_too_wide);
    case Kind::template_not_ended:
      return said<Kind::template_not_ended>(finding, sentences::template_not_ended);
    case Kind::template_reading_stops:
      return said<Kind::template_reading_stops>(finding, sentences::template_reading_stops);
    case Kind::link_refused:
      return said<Kind::link_refused>(finding, sentences::link_refused);
    case Kind::display_not_identified:
      return said<Kind::display_not_identified>(finding, sentences::display_not_identified);
    case Kind::directory_open_to_others:
      return said<Kind::directory_open_to_others>(finding, sentences::directory_open_to_others);
    case Kind::display_has_other_names:
      return said<Kind::display_has_other_names>(finding, sentences::display_has_other_names);
    case Kind::lock_file_refused:
      return said<Kind::lock_file_refused>(finding, sentences::lock_file_refused);
    case Kind::lock_file_readable:
      return said<Kind::lock_file_readable>(finding, sentences::lock_file_readable);
  }
  // Reached only by a value that matches no case; finding_text would then give the file and line
  // with no sentence after them.
  return {};
}

std::string finding_text(const Finding& finding) {
  return finding.file + (finding.line == 0 ? "" : ":" + std::to_string(finding.line)) + ": " +
         finding_sentence(finding);
}

}  // namespace quorlith
