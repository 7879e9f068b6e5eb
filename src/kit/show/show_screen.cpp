// The file is shown a byte or a code at a time from a window of its bytes. A code is told
// from the bytes it starts with, never more than a sequence's longest whitelisted length
// (LOOKAHEAD), so the window waits for that many bytes, or the file's end, before it decides,
// and a piece of the file that ends inside a code leaves those few bytes for the next piece:
// what is shown does not depend on where the pieces end. The colours set so far are kept as
// a caller's terminal keeps them, foreground, background and attributes, because a pipe code
// changes one of them and must write the others again. The columns a line reaches are
// counted as it goes, so that a mark can follow it at its line end.
#include "kit/show/show_screen.h"

#include <algorithm>
#include <array>
#include <utility>

#include "board/board.h"
#include "board/text_format.h"
#include "kit/common/cp437.h"
#include "kit/common/kit_block.h"
#include "kit/common/report_text.h"
#include "kit/common/screen_cells.h"

namespace quorlith {
namespace {

constexpr char TAB = 0x09;
constexpr char BACKSPACE = 0x08;
constexpr char BELL = 0x07;
constexpr std::string_view ANSI_CLEAR = "\x1b[2J";
constexpr std::string_view ANSI_HOME = "\x1b[H";
constexpr std::string_view ANSI_RESET = "\x1b[0m";
constexpr std::string_view ANSI_REVERSE = "\x1b[7m";
constexpr std::string_view RULE_LABEL = "\u2500\u2500\u2500 clear screen ";
// The columns the label takes on the sysop's terminal: one for each character of its UTF-8,
// that is for each byte that is not a continuation byte.
constexpr std::size_t RULE_LABEL_COLUMNS =
    static_cast<std::size_t>(std::count_if(RULE_LABEL.begin(), RULE_LABEL.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
constexpr std::string_view RULE = "\u2500";
constexpr std::uint8_t DEFAULT_FOREGROUND = 7;  // light grey, in ANSI and PC order alike
constexpr std::size_t LOOKAHEAD = CELL_LOOKAHEAD;
// The text waiting for the sink is handed on once it is this long.
constexpr std::size_t SINK_PIECE = KIT_BLOCK;

// ANSI colour numbers in the order of the PC palette: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr std::array<std::uint8_t, 8> ANSI_OF_PC = {0, 4, 2, 6, 1, 5, 3, 7};

// The attributes a caller's terminal knows, by the rendition number that sets each; the
// number 20 higher resets it.
constexpr std::array<int, 5> ATTRIBUTE_CODES = {1, 4, 5, 7, 8};
constexpr int ATTRIBUTE_RESET_OFFSET = 20;

// Applies one rendition number; false for a number a caller's terminal does not know, which
// it ignores.
bool apply_rendition(int value, ScreenState& state) {
  if (value <= 0) {
    state.foreground = DEFAULT_FOREGROUND;
    state.background = 0;
    state.attributes = 0;
    return true;
  }
  if (value >= 30 && value <= 37) {
    state.foreground = static_cast<std::uint8_t>(value - 30);
    return true;
  }
  if (value == 39) {
    state.foreground = DEFAULT_FOREGROUND;
    return true;
  }
  if (value >= 40 && value <= 47) {
    state.background = static_cast<std::uint8_t>(value - 40);
    return true;
  }
  if (value == 49) {
    state.background = 0;
    return true;
  }
  for (std::size_t bit = 0; bit < ATTRIBUTE_CODES.size(); ++bit) {
    const auto mask = static_cast<std::uint8_t>(1U << bit);
    if (value == ATTRIBUTE_CODES[bit]) {
      state.attributes = static_cast<std::uint8_t>(state.attributes | mask);
      return true;
    }
    if (value == ATTRIBUTE_CODES[bit] + ATTRIBUTE_RESET_OFFSET) {
      state.attributes = static_cast<std::uint8_t>(state.attributes & ~mask);
      return true;
    }
  }
  return false;
}

// The sequence that sets every colour and attribute of `state` at once.
std::string rendition(const ScreenState& state) {
  std::string text = "\x1b[0;";
  for (std::size_t bit = 0; bit < ATTRIBUTE_CODES.size(); ++bit) {
    if ((state.attributes & (1U << bit)) != 0) {
      text += std::to_string(ATTRIBUTE_CODES[bit]) + ";";
    }
  }
  return text + "3" + std::to_string(state.foreground) + ";4" + std::to_string(state.background) +
         "m";
}

// Text for the terminal that only a terminal obeying escape sequences gets.
void emit_code(ScreenState& state, std::string_view code) {
  if (state.options.escapes) {
    state.out += code;
  }
}

// Counts `cell` as every tool counts a line's columns.
void advance(ScreenState& state, const Cell& cell) {
  CellCount count{state.column, state.widest};
  count_cell(count, cell);
  state.column = count.column;
  state.widest = count.widest;
}

void show_character(ScreenState& state, char byte) {
  state.out += utf8_of(CP437_CHARACTERS[static_cast<unsigned char>(byte)]);
  advance(state, Cell{});
}

// A caller's terminal clears and homes the cursor; the sysop's, told only to clear, would
// leave the cursor where it stood. A rule line instead starts a row of its own.
void clear(ScreenState& state) {
  if (state.options.clear && state.options.escapes) {
    state.out += std::string(ANSI_CLEAR) + std::string(ANSI_HOME);
  } else {
    if (state.column != 0) {
      state.out += "\n";
    }
    const std::size_t columns = state.options.width != 0 ? state.options.width - 1 : SCREEN_COLUMNS;
    emit_code(state, ANSI_RESET);
    state.out += RULE_LABEL;
    for (std::size_t at = RULE_LABEL_COLUMNS; at < columns; ++at) {
      state.out += RULE;
    }
    emit_code(state, rendition(state));
  }
  state.column = 0;
  state.widest = 0;
}

// Ends the line just shown: its mark, when it is too wide, and the terminal's line end.
void end_line(ScreenState& state) {
  if (state.options.width != 0 && state.widest >= state.options.width) {
    emit_code(state, ANSI_RESET);
    state.out += " ";
    emit_code(state, ANSI_REVERSE);
    state.out += "\u25C4 wraps: " + std::to_string(state.widest) + " columns";
    emit_code(state, rendition(state));
  }
  state.out += "\n";
  state.column = 0;
  state.widest = 0;
}

// Sets the colours of a rendition sequence; a number a caller's terminal does not know is
// ignored, and the colours then go to the sysop's terminal whole.
void obey_rendition(ScreenState& state, std::string_view sequence,
                    const SequenceParameters& parameters) {
  bool known = true;
  for (std::size_t i = 0; i < parameters.count; ++i) {
    known = apply_rendition(parameters.values[i], state) && known;
  }
  emit_code(state, known ? std::string(sequence) : rendition(state));
}

void set_pipe_colour(ScreenState& state, int code) {
  const std::uint8_t base = ANSI_OF_PC[static_cast<std::size_t>(code % 8)];
  if (code <= HIGHEST_FOREGROUND_CODE) {
    state.foreground = base;
    state.attributes =
        static_cast<std::uint8_t>(code >= 8 ? state.attributes | 1U : state.attributes & ~1U);
  } else {
    state.background = base;
  }
  emit_code(state, rendition(state));
}

// A caller's terminal moves down and keeps the column; the sysop's returns as well.
void feed_line(ScreenState& state) {
  state.out += "\n";
  const std::size_t column = std::min(state.column, LARGEST_PARAMETER);
  if (column > 0) {
    if (state.options.escapes) {
      state.out += "\x1b[" + std::to_string(column) + "C";
    } else {
      state.out.append(column, ' ');
    }
  }
}

// Shows what starts `rest` and returns the bytes it took.
std::size_t show_next(ScreenState& state, std::string_view rest) {
  const Cell cell = next_cell(rest);
  switch (cell.kind) {
    case CellKind::character:
      // What is not obeyed shows as a PC screen prints it: an ESC as its arrow, and the bytes
      // after it as text.
      show_character(state, rest[0]);
      return cell.length;
    case CellKind::line_end:
      end_line(state);
      return cell.length;
    case CellKind::end_of_file:
      state.ended = true;
      return cell.length;
    case CellKind::clear:
      clear(state);
      return cell.length;
    case CellKind::pipe_colour:
      set_pipe_colour(state, cell.pipe_code);
      return cell.length;
    case CellKind::rendition:
      obey_rendition(state, rest.substr(0, cell.length), cell.parameters);
      return cell.length;
    case CellKind::sequence:
      emit_code(state, rest.substr(0, cell.length));
      return cell.length;
    case CellKind::pause:
      state.out += PAUSE_PROMPT;
      break;
    case CellKind::line_feed:
      feed_line(state);
      break;
    case CellKind::carriage_return:
      state.out += CR;
      break;
    case CellKind::tab:
      state.out += TAB;
      break;
    case CellKind::backspace:
      state.out += BACKSPACE;
      break;
    case CellKind::bell:
      state.out += BELL;
      break;
  }
  advance(state, cell);
  return cell.length;
}

void hand_on(ScreenState& state) {
  if (!state.out.empty()) {
    state.sink(state.out);
    state.out.clear();
  }
}

// Shows the waiting bytes; unless `last`, those that may start a code not yet whole wait on.
void show_pending(ScreenState& state, bool last) {
  const std::string_view bytes = state.pending;
  std::size_t at = 0;
  while (at < bytes.size() && !state.ended) {
    if (!last && bytes.size() - at < LOOKAHEAD) {
      break;
    }
    at += show_next(state, bytes.substr(at));
    if (state.out.size() >= SINK_PIECE) {
      hand_on(state);
    }
  }
  state.pending.erase(0, state.ended ? state.pending.size() : at);
}

}  // namespace

ScreenState start_screen(const ShowOptions& options, ScreenSink sink) {
  ScreenState state;
  state.options = options;
  state.sink = std::move(sink);
  return state;
}

void show_bytes(ScreenState& state, std::string_view bytes) {
  if (state.ended) {
    return;
  }
  state.pending.append(bytes);
  show_pending(state, false);
}

void finish_screen(ScreenState& state) {
  show_pending(state, true);
  if (state.column != 0) {
    state.out += "\n";
  }
  emit_code(state, ANSI_RESET);
  hand_on(state);
}

std::string show_screen(std::string_view bytes, const ShowOptions& options) {
  std::string shown;
  ScreenState state = start_screen(options, [&shown](std::string_view text) { shown += text; });
  show_bytes(state, bytes);
  finish_screen(state);
  return shown;
}

}  // namespace quorlith
