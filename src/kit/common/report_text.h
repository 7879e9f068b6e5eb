// Words and measures that the sysop's tools share: what a run-time error number means, how
// many columns a line takes on a caller's screen, and numbers as a person reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board.h"

namespace quorlith {

// A run-time error number in words.
struct ErrorWords {
  std::uint32_t number;
  std::string_view name;     // as the manual page names it: "file not found"
  std::string_view meaning;  // what happened, in a sentence without its full stop
  std::string_view remedy;   // what usually mends it, wherever it happens
};

// The words of `number`, one of ERROR_NUMBERS, or nullptr for a number the program never
// raises.
const ErrorWords* error_words(std::uint32_t number);

// The error number with the words that name it: "error 53 (file not found)".
std::string error_phrase(std::uint32_t number);

// True when `line` holds a character of more than one byte in UTF-8 and no byte outside a
// well-formed UTF-8 sequence: text saved in UTF-8, which a caller's CP437 screen shows as
// other characters. Pure ASCII is not; a leading byte order mark counts.
bool is_utf8_text(std::string_view line);

// cell_width for a line in its own encoding: a line of UTF-8 text takes a column for
// each character, as it will once converted to CP437; any other line one for each byte.
std::size_t text_columns(std::string_view line);

// `value` with its thousands grouped by commas: 1,573,040.
std::string grouped(std::uint64_t value);

}  // namespace quorlith
