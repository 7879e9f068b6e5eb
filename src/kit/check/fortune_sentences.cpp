/*
 * Words the findings on the fortune file: its count line and what the draw makes of it, entries
 * that are not closed or do not fit the screen, and Unix collections standing in its place.
 * Sentences on a count that reads as 0, is negative or not whole, or differs from the entries go
 * through `draw_sentence`, which adds the effect on the draw. Errors that end the runs are worded
 * by runs_end, and those that only some draws meet by error_phrase. No function keeps state, so
 * they can be called in any order.
 */
#include "kit/check/fortune_sentences.h"

#include <algorithm>
#include <string>

#include "board/board.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith::sentences {
namespace {

// What the count line says about the draw, then what the draw does.
std::string draw_sentence(const found::Draw& values, const std::string& count) {
  // An empty consequence means that there is nothing to add, and the colon goes with it. The full
  // stop is set here in both cases, so callers pass a clause without one.
  const std::string consequence = draw_consequence(values);
  return count + (consequence.empty() ? "" : ": " + consequence) + ".";
}

std::string drawn_range(const found::Draw& values) {
  return number_text(values.draws.first) + " to " + number_text(values.draws.last);
}

}  // namespace

std::string no_count_line(const found::RunEnds& values) {
  return first_line_unread(values.end, "count line", "the count line");
}

std::string unix_collection_too_long(const found::RunEndCounting& values) {
  return "The file is a Unix fortune collection copied as it is: with LF-only line ends and " +
         count_of(values.lines, "line", "lines") + " " + unix_separator_in_quotes() +
         " between its entries its first line is longer than the program reads, so " +
         runs_end(values.end) +
         "; make the fortune file from it with `quorlith-import COLLECTION`.";
}

// No fix of the file itself is offered, because the entries' text is not in it: the remedy has to
// start from the collection.
std::string strfile_index(const found::Indexed& values) {
  return "The file is the binary index of a Unix fortune collection (" +
         count_of(values.entries, "entry", "entries") +
         "), not the collection: it holds where the entries start, not their text; make the "
         "fortune file from the collection it indexes with `quorlith-import COLLECTION`.";
}

std::string count_too_large(const found::RunEndQuoting& values) {
  return "The count " + quoted(values.text) + " is too large for the program's numbers, so " +
         runs_end(values.end) + ".";
}

// An empty line, text that is no number and a number that reads as 0 have the same effect, entry 1
// at every draw, and differ only in what the sentence says of the line. This one quotes nothing,
// as there is no text to quote.
std::string count_empty(const found::Draw& values) {
  return draw_sentence(values,
                       "The count line is empty, so it reads as 0 and every draw gives "
                       "entry 1");
}

std::string count_not_a_number(const found::Draw& values) {
  return draw_sentence(values, "The count line " + quoted(values.text) +
                                   " is not a number, so it reads as 0 and every draw gives "
                                   "entry 1");
}

std::string count_reads_as_zero(const found::Draw& values) {
  return draw_sentence(
      values, "The count " + quoted(values.text) + " reads as 0, so every draw gives entry 1");
}

std::string count_negative(const found::Draw& values) {
  return draw_sentence(values, "The count " + quoted(values.text) +
                                   " is negative, so the draw gives entry numbers from " +
                                   drawn_range(values));
}

// When both ends of the draw are the same, a range would read "entries 1 to 1", so the sentence
// says "only entry 1" instead.
std::string count_not_whole(const found::Draw& values) {
  return draw_sentence(
      values,
      "The count " + quoted(values.text) + " is not a whole number, so the draw gives " +
          (values.draws.first == values.draws.last ? "only entry " + number_text(values.draws.first)
                                                   : "entries " + drawn_range(values)));
}

std::string count_differs_from_entries(const found::Draw& values) {
  return draw_sentence(values,
                       "The count says " + number_text(values.number) + ", the file has " +
                           (values.entries == 0 ? std::string("no entry")
                                                : count_of(values.entries, "entry", "entries")));
}

// Needs at least one range, since front and back of an empty container are undefined. The ranges
// must also be in ascending order and must not overlap: the span is taken from the first and the
// last of them, and their sizes are simply added up.
std::string entries_never_drawn(const found::Draw& values) {
  std::uint64_t never = 0;
  for (const EntryRange& range : values.never_drawn) {
    // Both ends belong to a range, hence the added 1: the ranges 3 to 5 and 9 to 9 make 3 + 1 = 4
    // entries.
    never += static_cast<std::uint64_t>(range.last - range.first) + 1;
  }
  const EntryRange span{values.never_drawn.front().first, values.never_drawn.back().last};
  // Those two ranges give "4 entries, between entry 3 and entry 9". The span can also hold entries
  // that are drawn, here 6 to 8, so the total comes from the sum and not from the span. Equal ends
  // mean that a single entry is left out, which is named by its number.
  const std::string among =
      span.first == span.last ? "entry " + grouped(static_cast<std::uint64_t>(span.first))
                              : count_of(never, "entry", "entries") + ", between entry " +
                                    grouped(static_cast<std::uint64_t>(span.first)) +
                                    " and entry " + grouped(static_cast<std::uint64_t>(span.last));
  return "The count says " + grouped(static_cast<std::uint64_t>(values.number)) +
         ", but the draw over the day's " + grouped(TICKS_PER_DAY) + " ticks never gives " + among +
         ".";
}

std::string skipped_line_is_separator(const found::Entry& values) {
  const std::string entry = grouped(values.entry);
  return "The skipped line of entry " + entry + " is itself a separator line " +
         separator_in_quotes() +
         ", which the program skips without taking it as the end of the entry, so entry " + entry +
         " shows the lines after it.";
}

// Only a draw of this entry meets the missing separator, so the sentence speaks of that draw and
// not of how every run ends.
std::string entry_not_closed(const found::UnclosedEntry& values) {
  return "Entry " + grouped(values.entry) +
         ", which begins here, is not closed by a separator line " + separator_in_quotes() +
         ", so a draw of it ends with " + error_phrase(values.error) + ".";
}

// Draws of entries that lie wholly before this line are not affected, which is why the sentence
// limits itself to the draws that reach it.
std::string reading_stops(const found::ReadingStops& values) {
  return capitalised(unread_line(values.error, "this line")) +
         ", and the program reads no further, so every draw that reaches it ends with " +
         error_phrase(values.error) + ".";
}

// Reads the same values as unix_fortune_file and offers the same conversion, but says nothing of
// line ends or of a missing count line. The two are therefore not interchangeable, though the
// compiler would accept either for both kinds.
std::string unix_separators(const Finding& finding, const found::UnixSeparators& values) {
  return "The file has no separator line " + separator_in_quotes() + " but " +
         count_of(values.lines, "line", "lines") + " " + unix_separator_in_quotes() +
         ", the separator of Unix fortune files; " +
         fix_remedy(finding,
                    "makes the fortune file from it with quorlith-import's rules, keeping the "
                    "original as " +
                        finding.file + ".orig") +
         ".";
}

std::string unix_fortune_file(const Finding& finding, const found::UnixSeparators& values) {
  return "The file is a Unix fortune collection copied as it is: LF-only line ends, " +
         count_of(values.lines, "line", "lines") + " " + unix_separator_in_quotes() +
         " between its entries and no count line, none of which the program reads; " +
         fix_remedy(finding,
                    "makes the fortune file from it with quorlith-import's rules, keeping the "
                    "collection as " +
                        finding.file + ".orig") +
         ".";
}

// Does not compare the entry with FORTUNE_ROWS itself, so `values.lines` must already be above it.
// The first lines are the ones lost, because a screen that scrolls keeps the last.
std::string entry_too_tall(const found::TallEntry& values) {
  return "Entry " + grouped(values.entry) + ", which begins here, has " + grouped(values.lines) +
         " lines, more than the " + std::to_string(FORTUNE_ROWS) + " that fit a " +
         std::to_string(SCREEN_ROWS) +
         "-line screen under the header and between the frame lines, so its first lines "
         "scroll off.";
}

std::string entry_without_text(const found::Entry& values) {
  return "Entry " + grouped(values.entry) +
         " has no text lines, so callers see only the frame lines.";
}

// Passes only the subject of the sentence: the rest, with its full stop, has to come from wraps,
// as nothing is added here.
std::string entry_line_too_wide(const found::EntryWidth& values) {
  return wraps("This line of entry " + grouped(values.entry), values.columns);
}

}  // namespace quorlith::sentences
