// Words and measures that the sysop's tools share: what a run-time error number means, how
// many columns a line takes on a caller's screen, and numbers as a person reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorlith {

// The widest line that fits an 80-column screen: a line of 80 characters leaves the cursor
// on the next row, so the row after it shows empty.
inline constexpr std::size_t SCREEN_COLUMNS = 79;

// The error number with the words that name it: "error 53 (file not found)".
std::string error_phrase(std::uint32_t number);

// The columns `line` takes on a caller's screen: one for each character, a tab up to the
// next multiple of 8, a backspace one back; other control bytes and colour codes take none,
// whether ANSI sequences (ESC "[" ... letter) or pipe codes ("|" and two digits).
std::size_t display_columns(std::string_view line);

// `value` with its thousands grouped by commas: 1,573,040.
std::string grouped(std::uint64_t value);

}  // namespace quorlith
