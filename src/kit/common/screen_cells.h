// How a caller's screen takes the bytes of a display file, cell by cell: the board turns pipe
// codes "|00" to "|23" into colours and "%CL" and "%PA" into a clear and a pause, the terminal
// obeys the few escape sequences a caller's screen is drawn with, and every other byte, a
// control byte or a pipe code beyond the palette included, shows as one CP437 character. The
// check, the import and the show count a line's columns through this one reading of it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace quorlith {

// The prompt a board shows where a file holds its pause code.
inline constexpr std::string_view PAUSE_PROMPT = "Press any key to continue";

// The most parameters an obeyed sequence holds, and the most digits each of them has.
inline constexpr std::size_t MOST_SEQUENCE_PARAMETERS = 16;
inline constexpr std::size_t MOST_PARAMETER_DIGITS = 3;
// The largest number such a parameter carries: MOST_PARAMETER_DIGITS nines.
inline constexpr std::size_t LARGEST_PARAMETER = [] {
  std::size_t power = 1;
  for (std::size_t digit = 0; digit < MOST_PARAMETER_DIGITS; ++digit) {
    power *= 10;
  }
  return power - 1;
}();
// The most bytes a code or sequence takes: ESC "[", the parameters with a ";" between each
// two, and the final byte. Whether one starts a cell is told from at most this many bytes.
inline constexpr std::size_t CELL_LOOKAHEAD =
    2 + MOST_SEQUENCE_PARAMETERS * (MOST_PARAMETER_DIGITS + 1) - 1 + 1;

// The palette's pipe codes: "|00" to "|15" set the foreground, "|16" to "|23" the background.
inline constexpr int HIGHEST_FOREGROUND_CODE = 15;
inline constexpr int HIGHEST_BACKGROUND_CODE = 23;

enum class CellKind {
  character,        // one byte shown as its CP437 character
  tab,              // to the next multiple of 8
  backspace,        // one column back
  bell,             // rings; takes no column
  line_feed,        // one row down, the column kept
  carriage_return,  // back to column 0
  line_end,         // CR LF: the next line
  end_of_file,      // 0x1A: nothing after it is shown
  pipe_colour,      // a palette pipe code
  clear,            // "%CL", or ESC "[2J"
  pause,            // "%PA": the board's prompt
  rendition,        // ESC "[" ... "m": colours and attributes
  sequence,         // another obeyed sequence: a cursor move, an erase, a save or restore
};

// The numbers of a sequence's parameters, -1 where a field is empty.
struct SequenceParameters {
  std::array<int, MOST_SEQUENCE_PARAMETERS> values{};
  std::size_t count = 0;
};

// What starts a piece of a file: its kind and the bytes it takes.
struct Cell {
  CellKind kind = CellKind::character;
  std::size_t length = 1;
  int pipe_code = -1;             // for pipe_colour: 0 to HIGHEST_BACKGROUND_CODE
  SequenceParameters parameters;  // for rendition
};

// The cell that starts `rest`, which is not empty. A code or sequence is told from the first
// CELL_LOOKAHEAD bytes, so a caller that has fewer than that, and more bytes to come, waits.
Cell next_cell(std::string_view rest);

// Where a line has reached on the screen.
struct CellCount {
  std::size_t column = 0;
  std::size_t widest = 0;  // the rightmost column the line has reached
};

// Moves `count` past `cell`. A line end and a clear start the count anew; the pause prompt
// moves the cursor but is the board's text, not the line's.
void count_cell(CellCount& count, const Cell& cell);

// The columns `line` takes on a caller's screen: the rightmost column it reaches.
std::size_t cell_width(std::string_view line);

}  // namespace quorlith
