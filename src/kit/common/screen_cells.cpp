#include "kit/common/screen_cells.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "board/board.h"
#include "board/text_format.h"

namespace quorlith {
namespace {

constexpr char ESC = 0x1B;
constexpr char TAB = 0x09;
constexpr char BACKSPACE = 0x08;
constexpr char BELL = 0x07;
constexpr std::size_t TAB_STOP = 8;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// `text` read as parameters, or false when it is anything but at most
// MOST_SEQUENCE_PARAMETERS fields of at most MOST_PARAMETER_DIGITS digits between ";".
bool read_parameters(std::string_view text, SequenceParameters& parameters) {
  // Empty text counts as one empty field, so ESC "[m" has count 1 and value -1. That lets
  // sequence_kind tell a missing number from a written 0.
  parameters.count = 1;
  parameters.values[0] = -1;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == ';') {
      // Refuses a further field before the array would be written past its end.
      if (parameters.count == MOST_SEQUENCE_PARAMETERS) {
        return false;
      }
      parameters.values[parameters.count++] = -1;
      digits = 0;
    } else if (is_digit(c) && digits < MOST_PARAMETER_DIGITS) {
      int& value = parameters.values[parameters.count - 1];
      // The -1 of an empty field becomes 0 at its first digit: "31" goes from -1 to 3 to 31. With
      // at most three digits the value cannot exceed 999.
      value = std::max(value, 0) * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  return true;
}

// The length of the sequence at the start of `rest`, which begins with ESC "[": parameter
// and intermediate bytes (0x20 to 0x3F) up to a final byte (0x40 to 0x7E), all within
// CELL_LOOKAHEAD bytes. 0 when no final byte comes in time or another byte comes first.
std::size_t sequence_length(std::string_view rest) {
  const std::size_t end = std::min(rest.size(), CELL_LOOKAHEAD);
  for (std::size_t i = 2; i < end; ++i) {
    if (rest[i] >= 0x40 && rest[i] <= 0x7E) {
      return i + 1;
    }
    if (rest[i] < 0x20 || rest[i] > 0x3F) {
      return 0;
    }
  }
  return 0;
}

// The kind of a whole sequence a caller's screen obeys, or character for any other, which
// then shows as its bytes.
CellKind sequence_kind(std::string_view sequence, SequenceParameters& parameters) {
  // Drops ESC "[" in front and the final byte behind. sequence_length returns 0 or at least 3, so
  // the subtraction cannot wrap round.
  if (!read_parameters(sequence.substr(2, sequence.size() - 3), parameters)) {
    return CellKind::character;
  }
  const int first = parameters.values[0];
  const bool one = parameters.count == 1;
  switch (sequence.back()) {
    case 'm':
      return CellKind::rendition;
    case 'H':
    case 'f':
      return parameters.count <= 2 ? CellKind::sequence : CellKind::character;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      return one ? CellKind::sequence : CellKind::character;
    case 'J':
      // An empty field is -1 and passes this test. Only an explicit 2 is a clear, which restarts
      // the column count; the other erases leave it alone.
      if (!one || first > 2) {
        return CellKind::character;
      }
      return first == 2 ? CellKind::clear : CellKind::sequence;
    case 'K':
      return one && first <= 2 ? CellKind::sequence : CellKind::character;
    case 's':
    case 'u':
      return one && first == -1 ? CellKind::sequence : CellKind::character;
    default:
      return CellKind::character;
  }
}

// When the sequence is not obeyed, length stays 1: ESC alone is one character cell, and the "["
// after it is read by the next call.
Cell escape_cell(std::string_view rest) {
  Cell cell;
  if (rest.size() > 1 && rest[1] == '[') {
    if (const std::size_t length = sequence_length(rest); length != 0) {
      cell.kind = sequence_kind(rest.substr(0, length), cell.parameters);
      if (cell.kind != CellKind::character) {
        cell.length = length;
      }
    }
  }
  return cell;
}

Cell control_cell(char byte, std::string_view rest) {
  Cell cell;
  switch (byte) {
    case CR:
      if (rest.size() > 1 && rest[1] == LF) {
        cell.kind = CellKind::line_end;
        cell.length = 2;
      } else {
        cell.kind = CellKind::carriage_return;
      }
      break;
    case LF:
      cell.kind = CellKind::line_feed;
      break;
    case TAB:
      cell.kind = CellKind::tab;
      break;
    case BACKSPACE:
      cell.kind = CellKind::backspace;
      break;
    case BELL:
      cell.kind = CellKind::bell;
      break;
    case END_OF_TEXT:
      cell.kind = CellKind::end_of_file;
      break;
    default:
      break;
  }
  return cell;
}

// The bytes at the start of `text` that each show as one character: none of them opens a
// pipe code, a board code or a sequence, or is a control byte.
std::size_t plain_run(std::string_view text) {
  static_assert(PIPE_OPENING_CODE[0] == '%' && PIPE_CLOSING_CODE[0] == '%');
  std::size_t run = 0;
  while (run < text.size()) {
    const auto byte = static_cast<unsigned char>(text[run]);
    if (byte < 0x20 || byte == '|' || byte == '%') {
      break;
    }
    ++run;
  }
  return run;
}

}  // namespace

Cell next_cell(std::string_view rest) {
  if (rest[0] == ESC) {
    return escape_cell(rest);
  }
  if (rest.size() >= 3 && rest[0] == '|' && is_digit(rest[1]) && is_digit(rest[2])) {
    const int code = (rest[1] - '0') * 10 + (rest[2] - '0');
    // Codes 24 to 99 fall through, so "|24" shows as three separate characters.
    if (code <= HIGHEST_BACKGROUND_CODE) {
      Cell cell;
      cell.kind = CellKind::pipe_colour;
      cell.length = 3;
      cell.pipe_code = code;
      return cell;
    }
  }
  for (const auto& [code, kind] : {std::pair{PIPE_OPENING_CODE, CellKind::clear},
                                   std::pair{PIPE_CLOSING_CODE, CellKind::pause}}) {
    if (rest.substr(0, code.size()) == code) {
      Cell cell;
      cell.kind = kind;
      cell.length = code.size();
      return cell;
    }
  }
  return control_cell(rest[0], rest);
}

// Kinds that can push the right edge out leave the switch with break and reach the update of
// widest; the others return before it.
void count_cell(CellCount& count, const Cell& cell) {
  switch (cell.kind) {
    case CellKind::character:
      ++count.column;
      break;
    case CellKind::tab:
      // Goes to the next stop even when already on one: column 3 gives 8, column 8 gives 16.
      count.column = (count.column / TAB_STOP + 1) * TAB_STOP;
      break;
    case CellKind::backspace:
      count.column = count.column > 0 ? count.column - 1 : 0;
      return;
    case CellKind::carriage_return:
      count.column = 0;
      return;
    case CellKind::line_end:
    case CellKind::clear:
      count = CellCount{};
      return;
    case CellKind::pause:
      // The prompt's 25 columns count only once something is shown after it: "abc%PA" has width 3,
      // "abc%PAx" has width 29.
      count.column += PAUSE_PROMPT.size();
      return;
    case CellKind::bell:
    case CellKind::line_feed:
    case CellKind::end_of_file:
    case CellKind::pipe_colour:
    case CellKind::rendition:
    case CellKind::sequence:
      return;
  }
  count.widest = std::max(count.widest, count.column);
}

std::size_t cell_width(std::string_view line) {
  CellCount count;
  for (std::size_t at = 0; at < line.size();) {
    // Nearly every byte of a line is a character cell of its own: a run of bytes that start
    // no code, sequence or control is counted whole, a column each.
    const std::size_t run = plain_run(line.substr(at));
    if (run != 0) {
      count.column += run;
      count.widest = std::max(count.widest, count.column);
      at += run;
      continue;
    }
    const Cell cell = next_cell(line.substr(at));
    if (cell.kind == CellKind::end_of_file) {
      break;
    }
    count_cell(count, cell);
    at += cell.length;
  }
  return count.widest;
}

}  // namespace quorlith
