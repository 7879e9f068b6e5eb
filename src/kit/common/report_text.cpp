/*
 * Turns error numbers, lines of text and counts into what a report prints. The error words stand
 * in one constant table, and assertions stop the build when a row is missing, out of order or
 * lacks a text; at run time the table is searched by number, and the short phrase is built from
 * the row found. Measuring a line first settles whether it is UTF-8 text, then reduces each such
 * character to one byte before the cells are counted. The same digit grouping serves the constant
 * table and callers at run time.
 */
#include "kit/common/report_text.h"

#include <algorithm>
#include <array>

#include "kit/common/screen_cells.h"

namespace quorlith {
namespace {

// Text made when compiling, so that a sentence with a figure of the board can stand in the
// table of words below, which is one of constants.
struct FixedText {
  std::array<char, 128> bytes{};
  std::size_t length = 0;
  bool overflowed = false;

  constexpr FixedText& add(std::string_view text) {
    for (const char c : text) {
      // Once the 128 bytes are full the flag stays set and the rest is dropped, so the text is cut
      // short rather than written past the array. A constant made this way needs its own assertion
      // on the flag.
      overflowed = overflowed || length == bytes.size();
      if (!overflowed) {
        bytes[length++] = c;
      }
    }
    return *this;
  }
  // `value` with its thousands grouped by commas: 1,573,040.
  constexpr FixedText& add_grouped(std::uint64_t value) {
    // The longest value, 18,446,744,073,709,551,615, takes 20 digits and 6 commas, 26 characters,
    // so 32 are enough.
    std::array<char, 32> reversed{};
    std::size_t count = 0;
    // Digits come out lowest first, with a comma before every further group of three: 1573040 is
    // stored as "040,375,1". The test for digit 0 lets a value of 0 still write its one "0".
    for (std::size_t digit = 0; digit == 0 || value > 0; ++digit, value /= 10) {
      if (digit > 0 && digit % 3 == 0) {
        reversed[count++] = ',';
      }
      reversed[count++] = static_cast<char>('0' + value % 10);
    }
    // Emptying the array from its end puts the characters back in reading order.
    while (count > 0) {
      add(std::string_view(&reversed[--count], 1));
    }
    return *this;
  }
  // The view points into this object and is good only while the object lives.
  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

// A named constant rather than a temporary, because the table below keeps a view of its bytes for
// the whole run.
constexpr FixedText LINE_TOO_LONG_MEANING =
    FixedText().add("a line is longer than ").add_grouped(MAX_LINE_LENGTH).add(" bytes");
static_assert(!LINE_TOO_LONG_MEANING.overflowed);

// Every number the program can raise, in the order of ERROR_NUMBERS: the words its manual page
// names it by, what happened in a sentence without its full stop, and what usually mends it,
// wherever it happens.
constexpr std::array<ErrorWords, ERROR_NUMBERS.size()> ERROR_WORDS = {{
    {ERROR_OVERFLOW, "overflow",
     "a number is too large for the program's single-precision numbers (above about 3.4e38)",
     "write the number plainly, as digits, such as 3 rather than 1e39"},
    {ERROR_OUT_OF_MEMORY, "out of memory", "the program could not get the memory it needed",
     "give the program more memory: end other programs, or raise the memory limit of the "
     "process (ulimit -v)"},
    {ERROR_LINE_TOO_LONG, "line too long", LINE_TOO_LONG_MEANING.view(),
     "make sure the file is a text file with CR LF line ends: a file with LF-only line ends "
     "reads as one long line, which `quorlith-check --fix` mends in FILE"},
    {ERROR_OUT_OF_PAPER, "out of paper", "the name stands for a printer that is out of paper",
     "make sure none of the board's file names is a printer device"},
    {ERROR_INTERNAL, "internal error",
     "the operating system refused the call without a reason it could name",
     "check the file and the disk it is on, then run again"},
    {ERROR_BAD_FILE_NUMBER, "bad file number", "the program used a file number that holds no file",
     "a fault of the program itself: report it"},
    {ERROR_FILE_NOT_FOUND, "file not found", "the file is missing in the board directory",
     "put the file into the board directory, or run quorlith in the directory that holds it"},
    {ERROR_BAD_FILE_MODE, "bad file mode",
     "the program read a file it had opened for writing, or the other way round",
     "a fault of the program itself: report it"},
    {ERROR_FILE_ALREADY_OPEN, "file already open", "the file number is already in use",
     "a fault of the program itself: report it"},
    {ERROR_GENERAL_FAILURE, "general failure", "the disk or file system failed",
     "check the disk and the file system"},
    {ERROR_DISK_FULL, "disk full", "the disk is full or a file-size limit is reached",
     "free space on the disk, or raise the file-size limit of the process (ulimit -f)"},
    {ERROR_READ_PAST_END, "read past the end", "a read found no line left in the file",
     "see the step for the line that is missing"},
    {ERROR_BAD_FILE_NAME, "bad file name", "the file name is not valid",
     "a fault of the program itself: report it"},
    {ERROR_LINK_REFUSED, "link refused",
     "the name passes through a symbolic link that another account owns, which the run does not "
     "follow",
     "make the link as the account the run runs as, or put the file itself in its place"},
    {ERROR_TOO_MANY_FILES, "too many files", "too many files are open",
     "raise the limit of open files (ulimit -n)"},
    {ERROR_DEVICE_UNAVAILABLE, "device unavailable", "the device is not available",
     "make sure the board's files are ordinary files"},
    {ERROR_PROTECTED_OR_IN_USE, "write-protected or in use",
     "the file is write-protected or in use by another program",
     "wait for the other program to finish with the file, or lift the write protection"},
    {ERROR_DISK_NOT_READY, "disk not ready", "the disk or device is not ready",
     "make sure the disk or network share holding the board directory is there"},
    {ERROR_DEVICE_IO, "device I/O error", "the disk could not be read or written",
     "check the disk and the file system"},
    {ERROR_NOT_SAME_DISK, "not the same disk",
     "the operation would have to move a file to another disk",
     "keep the board's files on one disk"},
    {ERROR_ACCESS_DENIED, "access denied", "access is denied",
     "give the user the board runs as the permission the step needs"},
    {ERROR_PATH_NOT_FOUND, "path not found", "a directory on the path does not exist",
     "make sure the board directory exists and the program runs in it"},
    {ERROR_MEMORY_DAMAGED, "memory damaged", "the operating system reported damaged memory",
     "restart the machine"},
}};

// Compares row by row with ERROR_NUMBERS, so two swapped rows fail although both numbers are
// present. A row left out at the end also fails, since the array fills its place with an entry
// whose texts are empty.
constexpr bool every_number_has_words() {
  for (std::size_t i = 0; i < ERROR_NUMBERS.size(); ++i) {
    const ErrorWords& words = ERROR_WORDS[i];
    if (words.number != ERROR_NUMBERS[i] || words.name.empty() || words.meaning.empty() ||
        words.remedy.empty()) {
      return false;
    }
  }
  return true;
}
static_assert(every_number_has_words(), "each error number has a name, a meaning and a remedy");

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and the caller
// frees nothing.
const ErrorWords* error_words(std::uint32_t number) {
  const auto found =
      std::find_if(ERROR_WORDS.begin(), ERROR_WORDS.end(),
                   [number](const ErrorWords& words) { return words.number == number; });
  return found == ERROR_WORDS.end() ? nullptr : &*found;
}

std::string error_phrase(std::uint32_t number) {
  // A number outside the table gives nullptr here and is worded "unknown error", so any number can
  // be passed.
  const ErrorWords* words = error_words(number);
  return "error " + std::to_string(number) + " (" +
         std::string(words != nullptr ? words->name : "unknown error") + ")";
}

bool is_utf8_text(std::string_view line) {
  bool multibyte = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto lead = static_cast<unsigned char>(line[i]);
    // The lead byte alone gives the length. 0 marks a byte that can start no character: a
    // continuation byte, 0xC0, 0xC1, or 0xF5 and up. So a CP437 line with a lone 0x82 is told from
    // UTF-8 at that byte.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // Must come before the loop below, which reads the following bytes without checking the line's
    // end; a character cut off by the end makes the whole line not UTF-8.
    if (length == 0 || i + length > line.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    // Remembers that a longer character was met, since a line of ASCII alone also reaches the end
    // of the loop and must give false, as an empty line does.
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

std::size_t text_columns(std::string_view line) {
  if (!is_utf8_text(line)) {
    // Covers pure ASCII as well, where bytes and characters are the same thing.
    return cell_width(line);
  }
  std::string characters;
  // Dropping the continuation bytes leaves every ASCII byte in place, so cell_width still
  // recognises colour codes, tabs and escape sequences. An "é" stored as C3 A9 is left as C3, so
  // "café", five bytes, measures 4 columns.
  for (const char byte : line) {
    // Each character stands as its lead byte alone, which is shown and takes one column.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      characters += byte;
    }
  }
  return cell_width(characters);
}

std::string grouped(std::uint64_t value) {
  // The string copies the characters before the temporary FixedText goes at the end of the
  // statement, so the result does not depend on it.
  return std::string(FixedText().add_grouped(value).view());
}

}  // namespace quorlith
