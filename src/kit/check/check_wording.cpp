// The words of quorlith-check: every sentence it prints is put together here from a
// finding's record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "kit/check/check_findings.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// Text of a line shown in quotes, at most this long.
constexpr std::size_t MOST_QUOTED = 40;
// Ranges of entry numbers listed one by one; the rest are counted.
constexpr std::size_t MOST_RANGES = 4;

// Only an ASCII lower-case first letter changes, so empty text and text that opens with a digit or
// a quote come back as they are. finding_sentence uses it to turn the fragments of unread_line,
// which begin in lower case, into the start of a sentence.
std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

// Only exactly 1 takes the singular, so 0 gives the plural, as in "0 entries". Both forms may be
// whole phrases, such as "more line" and "more lines".
std::string count_of(std::uint64_t n, std::string_view one, std::string_view many) {
  return grouped(n) + " " + std::string(n == 1 ? one : many);
}

// A line's bytes in quotes, control bytes as "^" and a letter, long lines cut short.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  // The mark shows as nothing on most terminals, so it is named in words. It is taken off before
  // the loop, so its three bytes do not count towards MOST_QUOTED.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    shown += "<byte order mark>";
    text.remove_prefix(3);
  }
  // The limit counts bytes of the line, not characters of the result: a control byte counts once
  // though it is shown as two characters.
  for (std::size_t i = 0; i < text.size() && i < MOST_QUOTED; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Adding 0x40 gives the usual caret form: a tab, 0x09, becomes 0x49 and shows as "^I". The
    // cast to unsigned char above matters here, since where char is signed a byte from 0x80 up
    // would be negative and pass for a control byte.
    if (byte < 0x20) {
      shown += '^';
      shown += static_cast<char>(byte + 0x40);
    } else {
      shown += static_cast<char>(byte);
    }
  }
  // The size is the one left after a byte order mark was removed. A line of exactly 40 bytes is
  // shown whole, and one of 41 loses its last byte and gets the dots.
  return shown + (text.size() > MOST_QUOTED ? "...\"" : "\"");
}

// The run modes as a phrase with its verb: "every run ends", "run modes 1 and 4 end".
std::string modes_end(RunModes modes) {
  // The two common sets are matched as whole masks first, since they have shorter wordings. Any
  // other set is spelled out mode by mode in rising order by the loop below.
  if (modes == EVERY_RUN_MODE) {
    return "every run ends";
  }
  if (modes == GENERATOR_RUN_MODES) {
    return "run modes 1 to 5 end";
  }
  std::string phrase;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    if ((modes & run_mode_bit(mode)) != 0) {
      phrase += phrase.empty() ? std::to_string(mode) : " and " + std::to_string(mode);
    }
  }
  return "run modes " + phrase + " end";
}

// Why a line cannot be had: the read-past-end error means that there is none.
std::string unread_line(std::uint32_t error, std::string_view what) {
  // Each result is a fragment with no full stop, so that the caller can add what follows from it.
  // `what` should begin in lower case, because it stands in mid-sentence here and callers pass the
  // result through capitalised.
  if (error == ERROR_READ_PAST_END) {
    return "there is no " + std::string(what);
  }
  if (error == ERROR_LINE_TOO_LONG) {
    return std::string(what) + " is longer than " + grouped(MAX_LINE_LENGTH) + " bytes";
  }
  return std::string(what) + " cannot be read";
}

// Joins neighbouring numbers into ranges in one pass, looking only at the last range, so the
// entries must come in rising order: 3, 4, 5, 9 gives 3 to 5 and 9 to 9. A repeated number would
// start a range of its own.
std::vector<EntryRange> ranges_of(const std::vector<double>& entries) {
  std::vector<EntryRange> ranges;
  for (const double entry : entries) {
    if (!ranges.empty() && ranges.back().last + 1 == entry) {
      ranges.back().last = entry;
    } else {
      ranges.push_back(EntryRange{entry, entry});
    }
  }
  return ranges;
}

// Entry numbers as a list of ranges: "entry 3", "entries 39 and 40", "entries 1, 4 to 9".
std::string entry_list(const std::vector<EntryRange>& ranges, bool one_entry) {
  std::vector<std::string> pieces;
  // The limit applies to ranges, not to pieces: a range of two neighbours adds two pieces but uses
  // up only one of the four places.
  for (std::size_t i = 0; i < ranges.size() && i < MOST_RANGES; ++i) {
    const auto [low, high] = ranges[i];
    if (low == high) {
      pieces.push_back(number_text(low));
    } else if (low + 1 == high) {
      // Two neighbours read better as "39 and 40" than as "39 to 40", so they go in as separate
      // pieces and the joining loop below puts the comma or "and" between them.
      pieces.push_back(number_text(low));
      pieces.push_back(number_text(high));
    } else {
      pieces.push_back(number_text(low) + " to " + number_text(high));
    }
  }
  if (ranges.size() > MOST_RANGES) {
    // The count of what was left out is a piece like the others, so with six ranges the list ends
    // in "and 2 more ranges".
    pieces.push_back(count_of(ranges.size() - MOST_RANGES, "more range", "more ranges"));
  }
  std::string list = one_entry ? "entry " : "entries ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Nothing goes before the first piece, " and " before the last and ", " before the others: the
    // pieces "1", "4 to 9" and "12" give "entries 1, 4 to 9 and 12". The test for the first piece
    // comes first, so a single piece gets no "and".
    list += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
  }
  return list;
}

std::string share_of_day(std::uint64_t ticks) {
  if (ticks == TICKS_PER_DAY) {
    return "on every tick of the day";
  }
  // The ticks become a double before the division, so the fraction of a percent is kept.
  const double percent = static_cast<double>(ticks) * 100.0 / TICKS_PER_DAY;
  char share[32] = {};
  // Rounding must not make a few ticks look like none, or most of them like all.
  if (percent < 0.05) {
    // The two limits are the points where one decimal place would mislead: 0.04 would print as
    // 0.0% and 99.96 as 100.0%.
    std::snprintf(share, sizeof share, "less than 0.1%%");
  } else if (percent >= 99.95) {
    std::snprintf(share, sizeof share, "more than 99.9%%");
  } else {
    std::snprintf(share, sizeof share, "%.1f%%", percent);
  }
  return "on " + grouped(ticks) + " of the day's " + grouped(TICKS_PER_DAY) + " ticks (" + share +
         ")";
}

// Returns a finished sentence with its full stop, unlike most helpers here, so callers must add
// nothing after it.
std::string wraps(std::string_view what, std::uint64_t columns) {
  return std::string(what) + " is " + grouped(columns) +
         " columns wide, so it wraps on an 80-column screen.";
}

// Compares the mode exactly as a double, so a mode that equals neither RUN_MODE_ALL nor the
// run_mode of a table row gives "nothing". The caller puts the result after "which writes".
std::string display_files_of(double mode) {
  if (mode == RUN_MODE_ALL) {
    return "all four display files";
  }
  for (const DisplayFile& file : DISPLAY_FILES) {
    if (file.run_mode == mode) {
      return "only \"" + std::string(file.name) + "\"";
    }
  }
  return "nothing";
}

// What the count line says about the draw, when that is anything but plain.
std::string count_note(const Finding& finding) {
  // Built for each kind but used only for counts that are negative or not whole, where the numbers
  // drawn are not the plain 1 to count.
  const std::string range =
      number_text(finding.draws.first) + " to " + number_text(finding.draws.last);
  switch (finding.kind) {
    // The notes carry no full stop, because count_sentence may still add a colon and the
    // consequence of the draw.
    case Kind::count_empty:
      return "The count line is empty, so it reads as 0 and every draw gives entry 1";
    case Kind::count_not_a_number:
      return "The count line " + quoted(finding.text) +
             " is not a number, so it reads as 0 and every draw gives entry 1";
    case Kind::count_reads_as_zero:
      return "The count " + quoted(finding.text) + " reads as 0, so every draw gives entry 1";
    case Kind::count_negative:
      return "The count " + quoted(finding.text) +
             " is negative, so the draw gives entry numbers from " + range;
    case Kind::count_not_whole:
      return "The count " + quoted(finding.text) + " is not a whole number, so the draw gives " +
             (finding.draws.first == finding.draws.last
                  ? "only entry " + number_text(finding.draws.first)
                  : "entries " + range);
    case Kind::count_differs_from_entries:
      // Zero is worded apart, since count_of would say "0 entries".
      return "The count says " + number_text(finding.number) + ", the file has " +
             (finding.amount == 0 ? std::string("no entry")
                                  : count_of(finding.amount, "entry", "entries"));
    // Not reached from count_sentence as finding_sentence calls it: entries_never_drawn is
    // answered before the note is asked for, and the other count kinds have a case above.
    default:
      return {};
  }
}

// What the draw of the count does: the entries that fail and how often, or those never drawn.
std::string draw_consequence(const Finding& finding) {
  // Several records may carry the same error, so their entries are gathered under it and named
  // together. The map also puts the errors in numeric order, whatever the order of the records.
  std::map<std::uint32_t, std::vector<double>> by_error;
  std::uint64_t failing_ticks = 0;
  for (const FailingEntries& failing : finding.failing) {
    std::vector<double>& entries = by_error[failing.error];
    entries.insert(entries.end(), failing.entries.begin(), failing.entries.end());
    // The ticks of all errors go into one sum, so the share at the end of the sentence is for
    // failing draws as a whole and not for the error named last.
    failing_ticks += failing.ticks;
  }
  std::string consequence;
  for (auto& [error, entries] : by_error) {
    // ranges_of needs rising numbers, and entries gathered from several records need not be: {5,
    // 3} and {4} under one error become 3, 4, 5 and are listed as "entries 3 to 5".
    std::sort(entries.begin(), entries.end());
    consequence += (consequence.empty() ? "" : " and ") +
                   entry_list(ranges_of(entries), entries.size() == 1) +
                   (entries.size() == 1 ? " fails with " : " fail with ") + error_phrase(error);
  }
  // Failing draws matter more, so entries never drawn are mentioned only when nothing fails.
  if (!consequence.empty()) {
    return consequence + ", " + share_of_day(failing_ticks);
  }
  if (!finding.never_drawn.empty()) {
    // Only the first range is named here. The fuller account over all ranges belongs to the kind
    // entries_never_drawn, in count_sentence.
    const EntryRange& never = finding.never_drawn.front();
    return never.first == never.last ? "entry " + number_text(never.last) + " is never drawn"
                                     : "entries " + number_text(never.first) + " to " +
                                           number_text(never.last) + " are never drawn";
  }
  return {};
}

std::string count_sentence(const Finding& finding) {
  // This kind needs at least one range in never_drawn, because front and back are taken from it
  // below without a test.
  if (finding.kind == Kind::entries_never_drawn) {
    std::uint64_t never = 0;
    for (const EntryRange& range : finding.never_drawn) {
      // Both ends belong to the range, hence the 1 added: 3 to 5 counts as 3 entries, and together
      // with 9 to 9 the sum is 4.
      never += static_cast<std::uint64_t>(range.last - range.first) + 1;
    }
    // Runs from the start of the first range to the end of the last, which relies on rising order.
    // For 3 to 5 and 9 to 9 the text is "4 entries, between entry 3 and entry 9"; entries inside
    // the span may still be drawn.
    const EntryRange span{finding.never_drawn.front().first, finding.never_drawn.back().last};
    const std::string among = span.first == span.last
                                  ? "entry " + grouped(static_cast<std::uint64_t>(span.first))
                                  : count_of(never, "entry", "entries") + ", between entry " +
                                        grouped(static_cast<std::uint64_t>(span.first)) +
                                        " and entry " +
                                        grouped(static_cast<std::uint64_t>(span.last));
    return "The count says " + grouped(static_cast<std::uint64_t>(finding.number)) +
           ", but the draw over the day's " + grouped(TICKS_PER_DAY) + " ticks never gives " +
           among + ".";
  }
  // The note says what is odd about the count and the consequence what the draw makes of it. They
  // are joined by a colon, and the full stop is added here once, whether or not there is a
  // consequence.
  const std::string consequence = draw_consequence(finding);
  return count_note(finding) + (consequence.empty() ? "" : ": " + consequence) + ".";
}

// The words that sum up the lines after a listed finding of this kind.
std::string_view later_lines_words(Kind kind) {
  // Each phrase follows "This line and 2 more lines after it", so its verb must be plural. The
  // default serves the kinds for lines that are too wide, so another kind that gets later_lines
  // needs a case of its own.
  switch (kind) {
    case Kind::separator_look_alike:
      return "look like separator lines and are not";
    case Kind::skipped_line_is_separator:
      return "are separator lines standing as skipped lines";
    case Kind::entry_without_text:
      return "are entries with no text lines";
    case Kind::entry_too_tall:
      return "begin entries of more than 21 lines, which scroll off a 24-line screen";
    default:
      return "are wider than 79 columns and wrap on an 80-column screen";
  }
}

// How to give a file the DOS line ends the program reads.
std::string line_end_remedy(const std::string& file) {
  // Remaking with quorlith-import is offered for the fortune file alone; other files get only the
  // conversion.
  if (file == FORTUNE_FILE) {
    return "Make the file again with quorlith-import, or convert it with `unix2dos " + file + "`.";
  }
  return "Convert the file with `unix2dos " + file + "`.";
}

// Gives the text as written beside the number it is read as, so that the reader sees how the two
// differ. It has no full stop, since each of its callers goes on with what the mode leads to.
std::string run_mode_reads(const Finding& finding) {
  return "The run mode " + quoted(finding.text) + " reads as " + number_text(finding.number);
}

std::string configuration_line(std::uint32_t line) {
  return "line " + std::to_string(line) + (line == 2 ? ", the header line" : ", the frame line");
}

}  // namespace

std::string number_text(double value) {
  value = value == 0.0 ? 0.0 : value;  // negative zero equals zero and reads as it
  char digits[64] = {};
  // Whole numbers below 1e15 are printed in full, with no exponent and no decimal point. Larger
  // ones, fractions and infinities go on to the shortest form below.
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
  }
  // to_chars gives the fewest digits that still identify the float, so a single-precision 0.1 held
  // in a double prints as "0.1" and not as 0.10000000149. It writes no terminating zero, so the
  // string is cut at end.ptr.
  const auto end = std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(value));
  return std::string(digits, end.ptr);
}

std::string finding_sentence(const Finding& finding) {
  // A finding that stands for a run of lines gets the summary in place of its kind's own sentence,
  // so this test must come before the switch.
  if (finding.later_lines > 0) {
    return "This line and " + count_of(finding.later_lines, "more line", "more lines") +
           " after it " + std::string(later_lines_words(finding.kind)) + ".";
  }
  // Put together for each finding, though only some kinds use it. A kind whose sentence includes
  // it needs both modes and error set in the record.
  const std::string ends = modes_end(finding.modes) + " with " + error_phrase(finding.error);
  // The meaning of amount and other_amount changes with the kind: amount is a number of line feeds
  // for line_feeds, a width for header_too_wide and an entry's number for entry_not_closed.
  // Whoever fills in a record must follow the case that words it.
  switch (finding.kind) {
    case Kind::cannot_open:
      return "The file cannot be opened, so " + ends + ".";
    case Kind::cannot_open_for_writing:
      return "The file cannot be opened for writing, so " + ends + ".";
    case Kind::line_feeds:
      return "This line holds " + count_of(finding.amount, "line feed", "line feeds") +
             " with no carriage return before it (LF-only line ends), which the program does "
             "not take as a line end, so it reads the text around it as one line" +
             (finding.other_amount == 0
                  ? ""
                  : ", and so do " + count_of(finding.other_amount, "later line", "later lines")) +
             ". " + line_end_remedy(finding.file);
    // Here other_amount is a flag and not a count: when it is not zero, amount is only a lower
    // bound, and "or more" says so.
    case Kind::hidden_by_end_of_text:
      return "A 0x1A byte (end of text) ends the file here for the program, which never reads "
             "the " +
             count_of(finding.amount, "byte", "bytes") +
             (finding.other_amount != 0 ? " or more" : "") + " after it.";
    case Kind::separator_look_alike:
      return quoted(finding.text) +
             " looks like a separator line but is not one, since only \"*\" alone is, so the "
             "program reads it as text.";
    // Any name_kind other than fifo is worded as a device, here and for display_not_a_file.
    case Kind::input_not_a_file:
      return std::string(finding.name_kind == NameKind::fifo
                             ? "This is a FIFO (named pipe), not a file, so the check does not "
                               "read it; a run reads only what another process writes into it "
                               "at that moment, and nothing when none does"
                             : "This is a device, not a file, so the check does not read it; a "
                               "run reads whatever the device gives, which has no end for one "
                               "such as /dev/zero") +
             ". Put the board's own file here.";
    case Kind::cannot_create:
      return "The file does not exist and its directory does not let it be created, so " + ends +
             ".";
    case Kind::display_is_input:
      return "The file is \"" + finding.text +
             "\" under another name (a link), which a run refuses to empty, so " + ends + ".";
    // An empty text means that the link leads to no file; otherwise text is the target, and a
    // non-zero amount says that it lies outside the board's directory.
    case Kind::display_is_link:
      return finding.text.empty()
                 ? "The file is a symbolic link that leads to no file; a run creates the file it "
                   "names."
                 : "The file is a symbolic link to \"" + finding.text + "\"" +
                       (finding.amount != 0 ? ", outside the board's directory" : "") +
                       "; a run writes the screen there, which is right only if the link is "
                       "meant.";
    // The error is looked up from its code here and not taken from finding.error, because it comes
    // up only if no process reads the FIFO.
    case Kind::display_not_a_file:
      return finding.name_kind == NameKind::fifo
                 ? "The file is a FIFO (named pipe): a run hands the screen to the process that "
                   "reads it, and ends with " +
                       error_phrase(error_number_for_code(CODE_DEVICE_NOT_READY)) +
                       " when none does."
                 : std::string(
                       "The file is a device, not a file: a run writes the screen to the "
                       "device, and callers see nothing of it.");
    // The doubled backslashes leave single ones in the printed command, so that sed and not the
    // C++ compiler reads the \xEF escapes. The leading 1 keeps the substitution to the first line.
    case Kind::byte_order_mark:
      return "The file begins with a UTF-8 byte order mark (the bytes EF BB BF), which the "
             "program reads as text at the start of line 1; save the file without it, for "
             "example with `sed -i '1s/^\\xEF\\xBB\\xBF//' " +
             finding.file + "`.";
    // The sample shows the effect on one letter: the e with an acute accent is the two bytes C3 A9
    // in UTF-8, and CP437 has a character of its own for each, so the screen shows two. The sample
    // itself is written as UTF-8 bytes, for the terminal of whoever runs the check.
    case Kind::utf8_text:
      return std::string("This line is UTF-8 text") +
             (finding.other_amount == 0
                  ? ""
                  : ", and so are " + count_of(finding.other_amount, "later line", "later lines")) +
             ", which a caller's CP437 screen shows as other characters (\"Caf\xC3\xA9\" as "
             "\"Caf\xE2\x94\x9C\xE2\x8C\x90\"); " +
             (finding.file == FORTUNE_FILE
                  ? "make the file again with quorlith-import, which converts it, or convert it"
                  : "convert the file") +
             " with `iconv -f UTF-8 -t CP437 " + finding.file + "`.";
    case Kind::unix_fortune_file:
      return "The file is a Unix fortune collection copied as it is: LF-only line ends, " +
             count_of(finding.amount, "line", "lines") +
             " \"%\" between its entries and no count line, none of which the program reads; "
             "make the fortune file from it with `quorlith-import COLLECTION`.";
    // amount is the entry's number and other_amount its lines. The 21 is what 24 screen lines
    // leave after one header line and two frame lines.
    case Kind::entry_too_tall:
      return "Entry " + grouped(finding.amount) + ", which begins here, has " +
             grouped(finding.other_amount) +
             " lines, more than the 21 that fit a 24-line screen under the header and between "
             "the frame lines, so its first lines scroll off.";
    // Reading past the end has its own wording, because an empty file and one that begins with
    // 0x1A look the same to the reader. Other errors get the general words of unread_line.
    case Kind::no_run_mode_line:
      return capitalised(finding.error == ERROR_READ_PAST_END
                             ? "there is no line 1 (the file is empty or begins with a 0x1A byte)"
                             : unread_line(finding.error, "line 1")) +
             ", so " + ends + ".";
    case Kind::run_mode_too_large:
      return "The run mode " + quoted(finding.text) +
             " is too large for the program's numbers, so " + ends + ".";
    case Kind::run_mode_out_of_range:
      return run_mode_reads(finding) + ", outside 1 to 6, so every run shows \"" +
             std::string(CONFIGURATION_MESSAGE) + "\" and writes no display file.";
    case Kind::run_mode_writes_nothing:
      return run_mode_reads(finding) + ", which writes no display file.";
    case Kind::run_mode_not_whole:
      return run_mode_reads(finding) + ", not a whole number, so no display file is written.";
    case Kind::run_mode_written_oddly:
      return run_mode_reads(finding) + ", which writes " + display_files_of(finding.number) + ".";
    // finding.line says which of the two lines is concerned, and its description is used twice,
    // for the cause and for the moment the run ends. When the file is too short, amount is the
    // number of lines it does have.
    case Kind::configuration_line_short: {
      const std::string line = configuration_line(finding.line);
      return capitalised(finding.error == ERROR_READ_PAST_END
                             ? "the file has only " + count_of(finding.amount, "line", "lines") +
                                   ", fewer than three"
                             : unread_line(finding.error, line)) +
             ", so " + ends + " when they read " + line + "; run mode 6 is not affected.";
    }
    case Kind::header_too_wide:
      return wraps("The header line", finding.amount);
    case Kind::frame_too_wide:
      return wraps("The frame line", finding.amount);
    case Kind::no_count_line:
      return capitalised(finding.error == ERROR_READ_PAST_END
                             ? "there is no count line (the file is empty or begins with a 0x1A "
                               "byte)"
                             : unread_line(finding.error, "the count line")) +
             ", so " + ends + ".";
    case Kind::count_too_large:
      return "The count " + quoted(finding.text) + " is too large for the program's numbers, so " +
             ends + ".";
    // These kinds share one builder because each may need both a note on the count and the
    // consequence of the draw.
    case Kind::count_empty:
    case Kind::count_not_a_number:
    case Kind::count_reads_as_zero:
    case Kind::count_negative:
    case Kind::count_not_whole:
    case Kind::count_differs_from_entries:
    case Kind::entries_never_drawn:
      return count_sentence(finding);
    case Kind::skipped_line_is_separator: {
      const std::string entry = grouped(finding.amount);
      return "The skipped line of entry " + entry +
             " is itself a separator line \"*\", which the program skips without taking it as "
             "the end of the entry, so entry " +
             entry + " shows the lines after it.";
    }
    case Kind::entry_not_closed:
      return "Entry " + grouped(finding.amount) +
             ", which begins here, is not closed by a separator line \"*\", so a draw of it ends "
             "with " +
             error_phrase(finding.error) + ".";
    case Kind::reading_stops:
      return capitalised(unread_line(finding.error, "this line")) +
             ", and the program reads no further, so every draw that reaches it ends with " +
             error_phrase(finding.error) + ".";
    case Kind::unix_separators:
      return "The file has no separator line \"*\" but " +
             count_of(finding.amount, "line", "lines") +
             " \"%\", the separator of Unix fortune files, which quorlith-import converts.";
    case Kind::entry_without_text:
      return "Entry " + grouped(finding.amount) +
             " has no text lines, so callers see only the frame lines.";
    // The roles are the reverse of entry_too_tall: other_amount is the entry's number and amount
    // the width, as it is for the other lines that are too wide.
    case Kind::entry_line_too_wide:
      return wraps("This line of entry " + grouped(finding.other_amount), finding.amount);
    case Kind::template_line_too_wide:
      return wraps("This template line", finding.amount);
    case Kind::template_not_ended:
      return "The file has no separator line \"*\" to end the template part, so " + ends +
             " after copying all of it to \"" + std::string(BANNER_FILE) + "\".";
    case Kind::template_reading_stops:
      return capitalised(unread_line(finding.error, "this line")) +
             " before the template part has ended, so " + ends + ".";
  }
  // Reached only by a kind without a case. The switch has no default, so compilers that check enum
  // switches can warn when a new kind is left out.
  return {};
}

// Built by appending, which keeps g++ 12's false overlap warning (-Wrestrict) away at -O3.
std::string finding_text(const Finding& finding) {
  std::string text = finding.file;
  if (finding.line != 0) {
    text.push_back(':');
    text.append(std::to_string(finding.line));
  }
  text.append(": ");
  text.append(finding_sentence(finding));
  return text;
}

// Only findings of severity fails lead to 1; with none of them, or with no findings at all, the
// status is 0. The status 2 for a usage error does not come from here.
int check_status(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& finding) { return finding.severity == Severity::fails; })
             ? 1
             : 0;
}

}  // namespace quorlith
