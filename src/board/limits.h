// The measures of a board's text: the longest line the program reads and the screen its
// callers see. Apart from board.h so that code beside <windows.h>, whose macros take several
// of board.h's error names, can read them.
#pragma once

#include <cstddef>

namespace quorlith {

// The longest line the program reads, in bytes; a longer one ends the run with error 15,
// ERROR_LINE_TOO_LONG.
inline constexpr std::size_t MAX_LINE_LENGTH = 32750;

// The program reads its input files a block of this many bytes at a time: each read call
// asks for one block.
inline constexpr std::size_t READ_BLOCK_SIZE = 128;

// The board's callers see 80 columns and 24 rows. A line of 80 characters leaves the cursor
// on the next row, so the row after it shows empty: the widest line that fits is one less.
inline constexpr std::size_t SCREEN_WIDTH = 80;
inline constexpr std::size_t SCREEN_COLUMNS = SCREEN_WIDTH - 1;
inline constexpr std::size_t SCREEN_ROWS = 24;
// The rows left for a fortune under the header line and between the two frame lines.
inline constexpr std::size_t FORTUNE_ROWS = SCREEN_ROWS - 3;

}  // namespace quorlith
