// The words of quorlith-check: every sentence it prints is put together here from a
// finding's record.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kit/check/check_findings.h"
#include "kit/check/sentence_pieces.h"
#include "kit/check/sharing_sentences.h"
#include "kit/common/cp437.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// The sentence for a finding that sums up `finding.later_lines` lines after it, else the
// finding's own.
std::string or_later_lines(const Finding& finding, std::string_view words,
                           std::string (*sentence)(const Finding&)) {
  if (finding.later_lines == 0) {
    return sentence(finding);
  }
  return "This line and " + count_of(finding.later_lines, "more line", "more lines") +
         " after it " + std::string(words) + ".";
}

// The runs that meet the finding, and the error they end with.
std::string ends(const Finding& finding) {
  return modes_end(finding.modes) + " with " + error_phrase(finding.error);
}

std::string cannot_open(const Finding& finding) {
  if (finding.error != ERROR_FILE_NOT_FOUND) {
    return "The file cannot be opened, so " + ends(finding) + ".";
  }
  // A board brought over from DOS often has its names in capitals, which a host that tells
  // names apart by case does not take for the board's own.
  const std::string other_case = finding.text.empty()
                                     ? ""
                                     : " (there is a " + quoted(finding.text) +
                                           ", but names differ by case here: rename it to " +
                                           finding.file + ")";
  return "The file is missing" + other_case + ", so " + ends(finding) + ".";
}

std::string cannot_open_for_writing(const Finding& finding) {
  return "The file cannot be opened for writing, so " + ends(finding) + ".";
}

std::string line_feeds(const Finding& finding) {
  return "This line holds " + count_of(finding.line_feeds, "line feed", "line feeds") +
         " with no carriage return before it (LF-only line ends), which the program does "
         "not take as a line end, so it reads the text around it as one line" +
         (finding.later_such_lines == 0
              ? ""
              : ", and so do " + count_of(finding.later_such_lines, "later line", "later lines")) +
         ". " + line_end_remedy(finding);
}

std::string hidden_by_end_of_text(const Finding& finding) {
  return "A 0x1A byte (end of text) ends the file here for the program, which never reads the " +
         count_of(finding.bytes_after_end, "byte", "bytes") +
         (finding.more_after_end ? " or more" : "") + " after it.";
}

std::string separator_look_alike(const Finding& finding) {
  return quoted(finding.text) +
         " looks like a separator line but is not one, since only \"*\" alone is, so the "
         "program reads it as text.";
}

std::string byte_order_mark(const Finding& finding) {
  return "The file begins with a UTF-8 byte order mark (the bytes EF BB BF), which the "
         "program reads as text at the start of line 1; " +
         fix_remedy(finding, "removes it, keeping the original as " + finding.file + ".orig") + ".";
}

// The word of `line` that holds its first character beyond ASCII, and that word as a CP437
// screen draws its bytes: ` ("Café" as "Caf├⌐")`, or "" for a line without one.
std::string as_cp437_shows(const std::string& line) {
  const auto high = std::find_if(line.begin(), line.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (high == line.end()) {
    return {};
  }
  constexpr std::size_t MOST_BYTES = 24;
  const std::size_t at = static_cast<std::size_t>(high - line.begin());
  const std::size_t space = line.rfind(' ', at);
  std::size_t start = space == std::string::npos ? 0 : space + 1;
  std::size_t end = std::min(line.find(' ', at), line.size());
  start = std::max(start, at > MOST_BYTES / 2 ? at - MOST_BYTES / 2 : 0);
  end = std::min(end, start + MOST_BYTES);
  // Whole characters only: a cut never falls inside a UTF-8 sequence.
  const auto continuation = [&line](std::size_t i) {
    return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
  };
  while (continuation(start)) {
    ++start;
  }
  while (end > at && continuation(end)) {
    --end;
  }
  const std::string word = line.substr(start, end - start);
  std::string shown;
  for (const char c : word) {
    shown += utf8_of(CP437_CHARACTERS[static_cast<unsigned char>(c)]);
  }
  // The drawn word is glyphs, never control bytes, and as short as the word: no cut.
  return " (" + quoted(word) + " as \"" + shown + "\")";
}

std::string utf8_text(const Finding& finding) {
  return std::string("This line is UTF-8 text") +
         (finding.later_such_lines == 0
              ? ""
              : ", and so are " + count_of(finding.later_such_lines, "later line", "later lines")) +
         ", which a caller's CP437 screen shows as other characters" +
         as_cp437_shows(finding.text) + "; " +
         fix_remedy(finding,
                    "writes it in CP437 as quorlith-import does, keeping the original as " +
                        finding.file + ".orig") +
         ".";
}

std::string input_not_a_file(const Finding& finding) {
  return std::string(finding.name_kind == NameKind::fifo
                         ? "This is a FIFO (named pipe), not a file, so the check does not "
                           "read it, and a run does not read what another process writes "
                           "into it"
                     : finding.name_kind == NameKind::device
                         ? "This is a device, not a file, so the check does not read it, "
                           "and a run does not read what the device gives"
                         : "This is neither a file nor a directory, so the check does not "
                           "read it, and neither does a run") +
         ": " + ends(finding) + ". Put the board's own file here.";
}

std::string cannot_create(const Finding& finding) {
  return "The file does not exist and its directory does not let it be created, so " +
         ends(finding) + ".";
}

std::string display_is_input(const Finding& finding) {
  return "The file is \"" + finding.text +
         "\" under another name (a link), which a run refuses to empty, so " + ends(finding) + ".";
}

std::string display_is_link(const Finding& finding) {
  if (finding.text.empty()) {
    return "The file is a symbolic link that leads to no file; a run creates the file it "
           "names.";
  }
  return "The file is a symbolic link to \"" + finding.text + "\"" +
         (finding.outside_board ? ", outside the board's directory" : "") +
         "; a run writes the screen there, which is right only if the link is meant.";
}

std::string display_not_a_file(const Finding& finding) {
  if (finding.severity == Severity::warns && finding.name_kind == NameKind::device) {
    return "The file is the null device: a run writes the screen to it, and callers see "
           "nothing of it.";
  }
  const std::string what = finding.name_kind == NameKind::fifo     ? "a FIFO (named pipe)"
                           : finding.name_kind == NameKind::device ? "a device"
                           : finding.name_kind == NameKind::directory
                               ? "a directory"
                               : "neither a file nor a directory";
  return "The file is " + what + ", which a run never writes a screen into, so " + ends(finding) +
         ". Remove it, and the next run creates the file.";
}

std::string link_refused(const Finding& finding) {
  return "The name passes through a symbolic link that another account owns, which a run "
         "does not follow: the directory is controlled by another account, which could send "
         "a run's reads and writes to any file. So " +
         ends(finding) + ". Remove the link, or run the event as the account that owns the board.";
}

std::string display_not_identified(const Finding& finding) {
  return "The file system cannot tell which file this is, and a run that cannot tell it is "
         "none of the board's inputs does not empty it, so " +
         ends(finding) + ".";
}

// An account as a sysop knows it: its name, or its user id where the host has no name for it.
std::string account_words(const std::string& name, std::uint32_t user) {
  return name.empty() ? "user id " + std::to_string(user) : name;
}

std::string directory_open_to_others(const Finding& finding) {
  const std::string checked =
      "the account checked (" + account_words(finding.user_name, finding.user) + ")";
  const std::string who =
      finding.owner != finding.user && finding.owner != 0
          ? "belongs to " +
                (finding.owner_name.empty() ? "user id " + std::to_string(finding.owner)
                                            : "the account " + finding.owner_name) +
                ", not to " + checked
      : (finding.permissions & 02) != 0
          ? "can be written by every account, not only by " + checked
          : "can be written by the accounts of its group, not only by " + checked;
  return "The board's directory " + who +
         ", so another account can put links and files in place of the board's files and make "
         "every later run fail. Give the directory to the account the event runs as and let no "
         "other write it (`chown USER DIR && chmod go-w DIR`), or run the event as the board's "
         "own account.";
}

std::string no_run_mode_line(const Finding& finding) {
  return capitalised(finding.error == ERROR_READ_PAST_END
                         ? "there is no line 1 (the file is empty or begins with a 0x1A byte)"
                         : unread_line(finding.error, "line 1")) +
         ", so " + ends(finding) + ".";
}

std::string run_mode_too_large(const Finding& finding) {
  return "The run mode " + quoted(finding.text) + " is too large for the program's numbers, so " +
         ends(finding) + ".";
}

std::string run_mode_reads(const Finding& finding) {
  return "The run mode " + quoted(finding.text) + " reads as " + number_text(finding.number);
}

std::string run_mode_out_of_range(const Finding& finding) {
  return run_mode_reads(finding) + ", outside " + std::to_string(LOWEST_RUN_MODE) + " to " +
         std::to_string(HIGHEST_RUN_MODE) + ", so every run shows \"" +
         std::string(CONFIGURATION_MESSAGE) + "\" and writes no display file.";
}

std::string run_mode_writes_nothing(const Finding& finding) {
  return run_mode_reads(finding) + ", which writes no display file.";
}

std::string run_mode_not_whole(const Finding& finding) {
  return run_mode_reads(finding) + ", not a whole number, so no display file is written.";
}

std::string run_mode_written_oddly(const Finding& finding) {
  return run_mode_reads(finding) + ", which writes " + display_files_of(finding.number) + ".";
}

std::string configuration_line_short(const Finding& finding) {
  const std::string line = "line " + std::to_string(finding.line) +
                           (finding.line == 2 ? ", the header line" : ", the frame line");
  return capitalised(finding.error == ERROR_READ_PAST_END
                         ? "the file has only " + count_of(finding.lines, "line", "lines") +
                               ", fewer than three"
                         : unread_line(finding.error, line)) +
         ", so " + ends(finding) + " when they read " + line + "; run mode 6 is not affected.";
}

std::string header_too_wide(const Finding& finding) {
  return wraps("The header line", finding.columns);
}

std::string frame_too_wide(const Finding& finding) {
  return wraps("The frame line", finding.columns);
}

std::string no_count_line(const Finding& finding) {
  return capitalised(finding.error == ERROR_READ_PAST_END
                         ? "there is no count line (the file is empty or begins with a 0x1A byte)"
                         : unread_line(finding.error, "the count line")) +
         ", so " + ends(finding) + ".";
}

std::string unix_collection_too_long(const Finding& finding) {
  return "The file is a Unix fortune collection copied as it is: with LF-only line ends and " +
         count_of(finding.lines, "line", "lines") +
         " \"%\" between its entries its first line is longer than the program reads, so " +
         ends(finding) + "; make the fortune file from it with `quorlith-import COLLECTION`.";
}

std::string strfile_index(const Finding& finding) {
  return "The file is the binary index of a Unix fortune collection (" +
         count_of(finding.entries, "entry", "entries") +
         "), not the collection: it holds where the entries start, not their text; make the "
         "fortune file from the collection it indexes with `quorlith-import COLLECTION`.";
}

std::string count_too_large(const Finding& finding) {
  return "The count " + quoted(finding.text) + " is too large for the program's numbers, so " +
         ends(finding) + ".";
}

// What the count line says about the draw, then what the draw does.
std::string draw_sentence(const Finding& finding, const std::string& count) {
  const std::string consequence = draw_consequence(finding);
  return count + (consequence.empty() ? "" : ": " + consequence) + ".";
}

std::string drawn_range(const Finding& finding) {
  return number_text(finding.draws.first) + " to " + number_text(finding.draws.last);
}

std::string count_empty(const Finding& finding) {
  return draw_sentence(finding,
                       "The count line is empty, so it reads as 0 and every draw gives "
                       "entry 1");
}

std::string count_not_a_number(const Finding& finding) {
  return draw_sentence(finding, "The count line " + quoted(finding.text) +
                                    " is not a number, so it reads as 0 and every draw gives "
                                    "entry 1");
}

std::string count_reads_as_zero(const Finding& finding) {
  return draw_sentence(
      finding, "The count " + quoted(finding.text) + " reads as 0, so every draw gives entry 1");
}

std::string count_negative(const Finding& finding) {
  return draw_sentence(finding, "The count " + quoted(finding.text) +
                                    " is negative, so the draw gives entry numbers from " +
                                    drawn_range(finding));
}

std::string count_not_whole(const Finding& finding) {
  return draw_sentence(finding, "The count " + quoted(finding.text) +
                                    " is not a whole number, so the draw gives " +
                                    (finding.draws.first == finding.draws.last
                                         ? "only entry " + number_text(finding.draws.first)
                                         : "entries " + drawn_range(finding)));
}

std::string count_differs_from_entries(const Finding& finding) {
  return draw_sentence(finding,
                       "The count says " + number_text(finding.number) + ", the file has " +
                           (finding.entries == 0 ? std::string("no entry")
                                                 : count_of(finding.entries, "entry", "entries")));
}

std::string entries_never_drawn(const Finding& finding) {
  std::uint64_t never = 0;
  for (const EntryRange& range : finding.never_drawn) {
    never += static_cast<std::uint64_t>(range.last - range.first) + 1;
  }
  const EntryRange span{finding.never_drawn.front().first, finding.never_drawn.back().last};
  const std::string among =
      span.first == span.last ? "entry " + grouped(static_cast<std::uint64_t>(span.first))
                              : count_of(never, "entry", "entries") + ", between entry " +
                                    grouped(static_cast<std::uint64_t>(span.first)) +
                                    " and entry " + grouped(static_cast<std::uint64_t>(span.last));
  return "The count says " + grouped(static_cast<std::uint64_t>(finding.number)) +
         ", but the draw over the day's " + grouped(TICKS_PER_DAY) + " ticks never gives " + among +
         ".";
}

std::string skipped_line_is_separator(const Finding& finding) {
  const std::string entry = grouped(finding.entry);
  return "The skipped line of entry " + entry +
         " is itself a separator line \"*\", which the program skips without taking it as the "
         "end of the entry, so entry " +
         entry + " shows the lines after it.";
}

std::string entry_not_closed(const Finding& finding) {
  return "Entry " + grouped(finding.entry) +
         ", which begins here, is not closed by a separator line \"*\", so a draw of it ends "
         "with " +
         error_phrase(finding.error) + ".";
}

std::string reading_stops(const Finding& finding) {
  return capitalised(unread_line(finding.error, "this line")) +
         ", and the program reads no further, so every draw that reaches it ends with " +
         error_phrase(finding.error) + ".";
}

std::string unix_separators(const Finding& finding) {
  return "The file has no separator line \"*\" but " + count_of(finding.lines, "line", "lines") +
         " \"%\", the separator of Unix fortune files; " +
         fix_remedy(finding,
                    "makes the fortune file from it with quorlith-import's rules, keeping the "
                    "original as fortunes.dat.orig") +
         ".";
}

std::string unix_fortune_file(const Finding& finding) {
  return "The file is a Unix fortune collection copied as it is: LF-only line ends, " +
         count_of(finding.lines, "line", "lines") +
         " \"%\" between its entries and no count line, none of which the program reads; " +
         fix_remedy(finding,
                    "makes the fortune file from it with quorlith-import's rules, keeping the "
                    "collection as fortunes.dat.orig") +
         ".";
}

std::string entry_too_tall(const Finding& finding) {
  return "Entry " + grouped(finding.entry) + ", which begins here, has " + grouped(finding.lines) +
         " lines, more than the " + std::to_string(FORTUNE_ROWS) + " that fit a " +
         std::to_string(SCREEN_ROWS) +
         "-line screen under the header and between the frame lines, so its first lines "
         "scroll off.";
}

std::string entry_without_text(const Finding& finding) {
  return "Entry " + grouped(finding.entry) +
         " has no text lines, so callers see only the frame lines.";
}

std::string entry_line_too_wide(const Finding& finding) {
  return wraps("This line of entry " + grouped(finding.entry), finding.columns);
}

std::string template_line_too_wide(const Finding& finding) {
  return wraps("This template line", finding.columns);
}

std::string template_not_ended(const Finding& finding) {
  return "The file has no separator line \"*\" to end the template part, so " + ends(finding) +
         " after copying all of it to \"" + std::string(BANNER_FILE) + "\".";
}

std::string template_reading_stops(const Finding& finding) {
  return capitalised(unread_line(finding.error, "this line")) +
         " before the template part has ended, so " + ends(finding) + ".";
}

// The words that sum up the lines after a listed finding of a kind that wraps.
constexpr std::string_view WIDER_LINES =
    "are wider than 79 columns and wrap on an 80-column screen";

}  // namespace

std::string number_text(double value) {
  value = value == 0.0 ? 0.0 : value;  // negative zero equals zero and reads as it
  char digits[64] = {};
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
  }
  const auto end = std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(value));
  return std::string(digits, end.ptr);
}

std::string finding_sentence(const Finding& finding) {
  switch (finding.kind) {
    case Kind::cannot_open:
      return cannot_open(finding);
    case Kind::cannot_open_for_writing:
      return cannot_open_for_writing(finding);
    case Kind::line_feeds:
      return line_feeds(finding);
    case Kind::hidden_by_end_of_text:
      return hidden_by_end_of_text(finding);
    case Kind::separator_look_alike:
      return or_later_lines(finding, "look like separator lines and are not", separator_look_alike);
    case Kind::byte_order_mark:
      return byte_order_mark(finding);
    case Kind::utf8_text:
      return utf8_text(finding);
    case Kind::input_not_a_file:
      return input_not_a_file(finding);
    case Kind::cannot_create:
      return cannot_create(finding);
    case Kind::display_is_input:
      return display_is_input(finding);
    case Kind::display_is_link:
      return display_is_link(finding);
    case Kind::display_not_a_file:
      return display_not_a_file(finding);
    case Kind::no_run_mode_line:
      return no_run_mode_line(finding);
    case Kind::run_mode_too_large:
      return run_mode_too_large(finding);
    case Kind::run_mode_out_of_range:
      return run_mode_out_of_range(finding);
    case Kind::run_mode_writes_nothing:
      return run_mode_writes_nothing(finding);
    case Kind::run_mode_not_whole:
      return run_mode_not_whole(finding);
    case Kind::run_mode_written_oddly:
      return run_mode_written_oddly(finding);
    case Kind::configuration_line_short:
      return configuration_line_short(finding);
    case Kind::header_too_wide:
      return header_too_wide(finding);
    case Kind::frame_too_wide:
      return frame_too_wide(finding);
    case Kind::no_count_line:
      return no_count_line(finding);
    case Kind::count_too_large:
      return count_too_large(finding);
    case Kind::count_empty:
      return count_empty(finding);
    case Kind::count_not_a_number:
      return count_not_a_number(finding);
    case Kind::count_reads_as_zero:
      return count_reads_as_zero(finding);
    case Kind::count_negative:
      return count_negative(finding);
    case Kind::count_not_whole:
      return count_not_whole(finding);
    case Kind::count_differs_from_entries:
      return count_differs_from_entries(finding);
    case Kind::entries_never_drawn:
      return entries_never_drawn(finding);
    case Kind::skipped_line_is_separator:
      return or_later_lines(finding, "are separator lines standing as skipped lines",
                            skipped_line_is_separator);
    case Kind::entry_not_closed:
      return entry_not_closed(finding);
    case Kind::reading_stops:
      return reading_stops(finding);
    case Kind::unix_separators:
      return unix_separators(finding);
    case Kind::unix_fortune_file:
      return unix_fortune_file(finding);
    case Kind::unix_collection_too_long:
      return unix_collection_too_long(finding);
    case Kind::strfile_index:
      return strfile_index(finding);
    case Kind::entry_too_tall:
      return or_later_lines(
          finding, "begin entries of more than 21 lines, which scroll off a 24-line screen",
          entry_too_tall);
    case Kind::entry_without_text:
      return or_later_lines(finding, "are entries with no text lines", entry_without_text);
    case Kind::entry_line_too_wide:
      return or_later_lines(finding, WIDER_LINES, entry_line_too_wide);
    case Kind::template_line_too_wide:
      return or_later_lines(finding, WIDER_LINES, template_line_too_wide);
    case Kind::template_not_ended:
      return template_not_ended(finding);
    case Kind::template_reading_stops:
      return template_reading_stops(finding);
    case Kind::link_refused:
      return link_refused(finding);
    case Kind::display_not_identified:
      return display_not_identified(finding);
    case Kind::directory_open_to_others:
      return directory_open_to_others(finding);
    case Kind::display_has_other_names:
    case Kind::lock_file_refused:
    case Kind::lock_file_readable:
      return sharing_sentence(finding);
  }
  return {};
}

std::string finding_text(const Finding& finding) {
  return finding.file + (finding.line == 0 ? "" : ":" + std::to_string(finding.line)) + ": " +
         finding_sentence(finding);
}

int check_status(const std::vector<Finding>& findings) {
  // A directory that other accounts may write fails the board without failing a run: the
  // runs work today, but anyone who may write there can swap the screens or the fortunes.
  const auto unsafe = [](const Finding& finding) {
    return finding.kind == Kind::directory_open_to_others;
  };
  const auto fails = [&unsafe](const Finding& finding) {
    return finding.severity == Severity::fails && !unsafe(finding);
  };
  if (std::any_of(findings.begin(), findings.end(), fails)) {
    return CHECK_RUN_FAILS;
  }
  return std::any_of(findings.begin(), findings.end(), unsafe) ? CHECK_BOARD_UNSAFE : 0;
}

}  // namespace quorlith
