/*
 * Words the findings on opening and reading the board's files, on line ends and characters the
 * program does not take as meant, on display files and on the board's directory. Each function
 * outside the unnamed namespace turns the values of one finding into finished text and shares no
 * state with the others. Words on how the runs end come from the recorded error, while file names
 * and the remedies a tool can carry out come from the finding, which is why some functions take
 * both. Optional parts, such as a count of later lines, drop out when their value is zero or
 * empty.
 */
#include "kit/check/file_sentences.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "board/board.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/cp437.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith::sentences {
namespace {

// The word of `line` that holds its first character beyond ASCII, and that word as a CP437
// screen draws its bytes: ` ("Café" as "Caf├⌐")`, or "" for a line without one.
std::string as_cp437_shows(const std::string& line) {
  // Compared as unsigned char, since a plain char may be signed and would then hold these bytes as
  // negative numbers, never at or above 0x80.
  const auto high = std::find_if(line.begin(), line.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (high == line.end()) {
    return {};
  }
  constexpr std::size_t MOST_BYTES = 24;
  // The byte at `at` is no space, so rfind finds the space before the word and find the one after
  // it. No space on the left means that the word starts the line; on the right, min turns npos
  // into the line's length.
  const std::size_t at = static_cast<std::size_t>(high - line.begin());
  const std::size_t space = line.rfind(' ', at);
  std::size_t start = space == std::string::npos ? 0 : space + 1;
  std::size_t end = std::min(line.find(' ', at), line.size());
  // A long word is cut to a window of at most 24 bytes, with up to 12 of them before the first
  // high byte, so that this byte stays in view. For a word from 0 to 60 with `at` at 30, the
  // window is 18 to 42.
  start = std::max(start, at > MOST_BYTES / 2 ? at - MOST_BYTES / 2 : 0);
  end = std::min(end, start + MOST_BYTES);
  // Whole characters only: a cut never falls inside a UTF-8 sequence.
  const auto continuation = [&line](std::size_t i) {
    return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
  };
  while (continuation(start)) {
    ++start;
  }
  // An end on a continuation byte would split a character, so it moves back to that character's
  // first byte and the character is left out whole. For `a` followed by twenty two-byte letters
  // the end is 24, the second byte of a letter, and becomes 23. It never moves back past `at`.
  while (end > at && continuation(end)) {
    --end;
  }
  const std::string word = line.substr(start, end - start);
  std::string shown;
  // Maps each byte on its own, so a two-byte UTF-8 letter becomes two glyphs, as on the caller's
  // screen. The cast keeps the table index within 0 to 255.
  for (const char c : word) {
    shown += utf8_of(CP437_CHARACTERS[static_cast<unsigned char>(c)]);
  }
  // The drawn word is glyphs, never control bytes, and as short as the word: no cut.
  return " (" + quoted(word) + " as \"" + shown + "\")";
}

// An account as a sysop knows it: its name, or its user id where the host has no name for it.
std::string account_words(const std::string& name, std::uint32_t user) {
  return name.empty() ? "user id " + std::to_string(user) : name;
}

}  // namespace

// Only a missing file can get the hint on capitals. For it `values.text` carries the name that was
// found in another case, and is empty when there is none.
std::string cannot_open(const Finding& finding, const found::RunEndQuoting& values) {
  if (values.end.error != ERROR_FILE_NOT_FOUND) {
    return "The file cannot be opened, so " + runs_end(values.end) + ".";
  }
  // A board brought over from DOS often has its names in capitals, which a host that tells
  // names apart by case does not take for the board's own.
  const std::string other_case = values.text.empty()
                                     ? ""
                                     : " (there is a " + quoted(values.text) +
                                           ", but names differ by case here: rename it to " +
                                           finding.file + ")";
  return "The file is missing" + other_case + ", so " + runs_end(values.end) + ".";
}

std::string cannot_open_for_writing(const found::RunEnds& values) {
  return "The file cannot be opened for writing, so " + runs_end(values.end) + ".";
}

// One finding stands for all such lines: it describes the first, and `later_such_lines` counts the
// rest. The remedy follows as a sentence of its own, so line_end_remedy has to bring its own full
// stop, unlike fix_remedy, after which the callers add one.
std::string line_feeds(const Finding& finding, const found::LineFeeds& values) {
  return "This line holds " + count_of(values.line_feeds, "line feed", "line feeds") +
         " with no carriage return before it (LF-only line ends), which the program does "
         "not take as a line end, so it reads the text around it as one line" +
         (values.later_such_lines == 0
              ? ""
              : ", and so do " + count_of(values.later_such_lines, "later line", "later lines")) +
         ". " + line_end_remedy(finding);
}

// `more_after_end` makes the count a lower bound, which the words "or more" then say.
std::string hidden_by_end_of_text(const found::HiddenBytes& values) {
  return "A " + end_of_text_byte() +
         " byte (end of text) ends the file here for the program, which never reads the " +
         count_of(values.bytes_after_end, "byte", "bytes") +
         (values.more_after_end ? " or more" : "") + " after it.";
}

std::string separator_look_alike(const found::LookAlikeLine& values) {
  return quoted(values.text) + " looks like a separator line but is not one, since only " +
         separator_in_quotes() + " alone is, so the program reads it as text.";
}

std::string byte_order_mark(const Finding& finding, const found::NoValues& /*values*/) {
  return "The file begins with a UTF-8 byte order mark (the bytes " +
         hex_bytes(UTF8_BYTE_ORDER_MARK) +
         "), which the program reads as text at the start of line 1; " +
         fix_remedy(finding, "removes it, keeping the original as " + finding.file + ".orig") + ".";
}

std::string utf8_text(const Finding& finding, const found::Utf8Lines& values) {
  return std::string("This line is UTF-8 text") +
         (values.later_such_lines == 0
              ? ""
              : ", and so are " + count_of(values.later_such_lines, "later line", "later lines")) +
         ", which a caller's CP437 screen shows as other characters" + as_cp437_shows(values.text) +
         "; " +
         fix_remedy(finding,
                    "writes it in CP437 as quorlith-import does, keeping the original as " +
                        finding.file + ".orig") +
         ".";
}

// Meant for names that are neither a file nor a directory: every kind other than a FIFO or a
// device gets the last wording, which says just that.
std::string input_not_a_file(const found::RunEndByName& values) {
  return std::string(values.name_kind == NameKind::fifo
                         ? "This is a FIFO (named pipe), not a file, so the check does not "
                           "read it, and a run does not read what another process writes "
                           "into it"
                     : values.name_kind == NameKind::device
                         ? "This is a device, not a file, so the check does not read it, "
                           "and a run does not read what the device gives"
                         : "This is neither a file nor a directory, so the check does not "
                           "read it, and neither does a run") +
         ": " + runs_end(values.end) + ". Put the board's own file here.";
}

std::string cannot_create(const found::RunEnds& values) {
  return "The file does not exist and its directory does not let it be created, so " +
         runs_end(values.end) + ".";
}

std::string display_is_input(const found::RunEndQuoting& values) {
  return "The file is \"" + values.text +
         "\" under another name (a link), which a run refuses to empty, so " +
         runs_end(values.end) + ".";
}

// An empty `text` stands for a link with no file behind it. It is handled first because the other
// sentence quotes the target; `outside_board` plays no part in that case.
std::string display_is_link(const found::LinkTarget& values) {
  if (values.text.empty()) {
    return "The file is a symbolic link that leads to no file; a run creates the file it "
           "names.";
  }
  return "The file is a symbolic link to \"" + values.text + "\"" +
         (values.outside_board ? ", outside the board's directory" : "") +
         "; a run writes the screen there, which is right only if the link is meant.";
}

std::string display_not_a_file(const found::ScreenNotAFile& values) {
  // This return also guards `*values.end` below, which must not be dereferenced when it is empty.
  // A finding on any other kind of name therefore has to carry the error that ends the run.
  if (!values.end) {  // the null device, which a run writes without fault
    return "The file is the null device: a run writes the screen to it, and callers see "
           "nothing of it.";
  }
  const std::string what = values.name_kind == NameKind::fifo     ? "a FIFO (named pipe)"
                           : values.name_kind == NameKind::device ? "a device"
                           : values.name_kind == NameKind::directory
                               ? "a directory"
                               : "neither a file nor a directory";
  return "The file is " + what + ", which a run never writes a screen into, so " +
         runs_end(*values.end) + ". Remove it, and the next run creates the file.";
}

std::string link_refused(const found::RunEnds& values) {
  return "The name passes through a symbolic link that another account owns, which a run "
         "does not follow: the directory is controlled by another account, which could send "
         "a run's reads and writes to any file. So " +
         runs_end(values.end) +
         ". Remove the link, or run the event as the account that owns the board.";
}

std::string display_not_identified(const found::RunEnds& values) {
  return "The file system cannot tell which file this is, and a run that cannot tell it is "
         "none of the board's inputs does not empty it, so " +
         runs_end(values.end) + ".";
}

std::string directory_open_to_others(const found::DirectoryWriters& values) {
  const std::string checked =
      "the account checked (" + account_words(values.user_name, values.user) + ")";
  // Gives only the first reason that applies: an owner who is neither the checked account nor user
  // id 0 (root), then write permission for everyone (octal 02), else the group. With user 1000, a
  // directory of owner 1001 belongs to another account; one of owner 1000 is open to every account
  // with mode 0777 and to its group with 0775. The group's permission is not tested here, so the
  // finding must be made only where one of the three holds.
  const std::string who =
      values.owner != values.user && values.owner != 0
          ? "belongs to " +
                (values.owner_name.empty() ? "user id " + std::to_string(values.owner)
                                           : "the account " + values.owner_name) +
                ", not to " + checked
      : (values.permissions & 02) != 0
          ? "can be written by every account, not only by " + checked
          : "can be written by the accounts of its group, not only by " + checked;
  return "The board's directory " + who +
         ", so another account can put links and files in place of the board's files and make "
         "every later run fail. Give the directory to the account the event runs as and let no "
         "other write it (`chown USER DIR && chmod go-w DIR`), or run the event as the board's "
         "own account.";
}

}  // namespace quorlith::sentences
