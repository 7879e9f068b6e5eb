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
#include "kit/common/cp437.h"
#include "kit/common/report_text.h"

namespace quorlith {
namespace {

constexpr char ESC = 0x1B;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;
constexpr char TAB = 0x09;
constexpr char BACKSPACE = 0x08;
constexpr char BELL = 0x07;
constexpr char END_OF_FILE = 0x1A;
constexpr std::size_t TAB_STOP = 8;
constexpr std::string_view CLEAR_CODE = PIPE_OPENING_CODE;
constexpr std::string_view PAUSE_CODE = PIPE_CLOSING_CODE;
constexpr std::string_view ANSI_CLEAR = "\x1b[2J";
constexpr std::string_view ANSI_HOME = "\x1b[H";
constexpr std::string_view ANSI_RESET = "\x1b[0m";
constexpr std::string_view ANSI_REVERSE = "\x1b[7m";
constexpr std::string_view RULE_LABEL = "\u2500\u2500\u2500 clear screen ";
constexpr std::size_t RULE_LABEL_COLUMNS = 17;
constexpr std::string_view RULE = "\u2500";
constexpr int HIGHEST_FOREGROUND_CODE = 15;
constexpr int HIGHEST_BACKGROUND_CODE = 23;
constexpr std::uint8_t DEFAULT_FOREGROUND = 7;  // light grey, in ANSI and PC order alike
// The largest number a passed sequence carries, MOST_PARAMETER_DIGITS nines.
constexpr std::size_t LARGEST_PARAMETER = 999;
// ESC "[", the parameters with a ";" between each two, and the final byte.
constexpr std::size_t LOOKAHEAD =
    2 + MOST_SEQUENCE_PARAMETERS * (MOST_PARAMETER_DIGITS + 1) - 1 + 1;
// The text waiting for the sink is handed on once it is this long.
constexpr std::size_t SINK_PIECE = std::size_t{64} * 1024;

// ANSI colour numbers in the order of the PC palette: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr std::array<std::uint8_t, 8> ANSI_OF_PC = {0, 4, 2, 6, 1, 5, 3, 7};

// The attributes a caller's terminal knows, by the rendition number that sets each; the
// number 20 higher resets it.
constexpr std::array<int, 5> ATTRIBUTE_CODES = {1, 4, 5, 7, 8};
constexpr int ATTRIBUTE_RESET_OFFSET = 20;

// The parameters of a sequence: numbers, -1 where a field is empty.
struct Parameters {
  std::array<int, MOST_SEQUENCE_PARAMETERS> values{};
  std::size_t count = 0;
};

// `text` read as parameters, or false when it is anything but at most
// MOST_SEQUENCE_PARAMETERS fields of at most MOST_PARAMETER_DIGITS digits between ";".
bool read_parameters(std::string_view text, Parameters& parameters) {
  parameters.count = 1;
  parameters.values[0] = -1;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == ';') {
      if (parameters.count == MOST_SEQUENCE_PARAMETERS) {
        return false;
      }
      parameters.values[parameters.count++] = -1;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < MOST_PARAMETER_DIGITS) {
      int& value = parameters.values[parameters.count - 1];
      value = std::max(value, 0) * 10 + (c - '0');
      ++digits;
    } else {
      return false;
    }
  }
  return true;
}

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

// The two-digit number of a pipe code at the start of `rest`, or -1 when none starts there.
int pipe_code(std::string_view rest) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (rest.size() < 3 || rest[0] != '|' || !is_digit(rest[1]) || !is_digit(rest[2])) {
    return -1;
  }
  return (rest[1] - '0') * 10 + (rest[2] - '0');
}

// The length of the sequence at the start of `rest`, which begins with ESC "[": parameter
// and intermediate bytes (0x20 to 0x3F) up to a final byte (0x40 to 0x7E), all within
// LOOKAHEAD bytes. 0 when no final byte comes in time or another byte comes first.
std::size_t sequence_length(std::string_view rest) {
  const std::size_t end = std::min(rest.size(), LOOKAHEAD);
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

// Text for the terminal that only a terminal obeying escape sequences gets.
void emit_code(ScreenState& state, std::string_view code) {
  if (state.options.escapes) {
    state.out += code;
  }
}

void advance(ScreenState& state, std::size_t columns) {
  state.column += columns;
  state.widest = std::max(state.widest, state.column);
}

void show_character(ScreenState& state, char byte) {
  state.out += utf8_of(CP437_CHARACTERS[static_cast<unsigned char>(byte)]);
  advance(state, 1);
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

// Obeys a whole sequence of the whitelist and returns true, or returns false for any other.
bool obey_sequence(ScreenState& state, std::string_view sequence) {
  Parameters parameters;
  if (!read_parameters(sequence.substr(2, sequence.size() - 3), parameters)) {
    return false;
  }
  const int first = parameters.values[0];
  const bool one = parameters.count == 1;
  switch (sequence.back()) {
    case 'm': {
      bool known = true;
      for (std::size_t i = 0; i < parameters.count; ++i) {
        known = apply_rendition(parameters.values[i], state) && known;
      }
      emit_code(state, known ? std::string(sequence) : rendition(state));
      return true;
    }
    case 'H':
    case 'f':
      if (parameters.count > 2) {
        return false;
      }
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      if (!one) {
        return false;
      }
      break;
    case 'J':
      if (!one || first > 2) {
        return false;
      }
      if (first == 2) {
        clear(state);
        return true;
      }
      break;
    case 'K':
      if (!one || first > 2) {
        return false;
      }
      break;
    case 's':
    case 'u':
      if (!one || first != -1) {
        return false;
      }
      break;
    default:
      return false;
  }
  emit_code(state, sequence);
  return true;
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

void show_byte(ScreenState& state, char byte) {
  switch (byte) {
    case LF: {
      // A caller's terminal moves down and keeps the column; the sysop's returns as well.
      state.out += "\n";
      const std::size_t column = std::min(state.column, LARGEST_PARAMETER);
      if (column > 0) {
        if (state.options.escapes) {
          state.out += "\x1b[" + std::to_string(column) + "C";
        } else {
          state.out.append(column, ' ');
        }
      }
      return;
    }
    case TAB:
      state.out += TAB;
      state.column = (state.column / TAB_STOP + 1) * TAB_STOP;
      state.widest = std::max(state.widest, state.column);
      return;
    case BACKSPACE:
      state.out += BACKSPACE;
      state.column = state.column > 0 ? state.column - 1 : 0;
      return;
    case BELL:
      state.out += BELL;
      return;
    default:
      show_character(state, byte);
  }
}

// Shows what starts `rest` and returns the bytes it took.
std::size_t show_next(ScreenState& state, std::string_view rest) {
  const char byte = rest[0];
  if (byte == ESC) {
    if (rest.size() > 1 && rest[1] == '[') {
      const std::size_t length = sequence_length(rest);
      if (length != 0 && obey_sequence(state, rest.substr(0, length))) {
        return length;
      }
    }
    // What is not obeyed shows as a PC screen prints it; the bytes after the ESC are text.
    show_character(state, byte);
    return 1;
  }
  if (byte == CR) {
    if (rest.size() > 1 && rest[1] == LF) {
      end_line(state);
      return 2;
    }
    state.out += CR;
    state.column = 0;
    return 1;
  }
  if (byte == END_OF_FILE) {
    state.ended = true;
    return 1;
  }
  if (const int code = pipe_code(rest); code >= 0 && code <= HIGHEST_BACKGROUND_CODE) {
    const std::uint8_t base = ANSI_OF_PC[static_cast<std::size_t>(code % 8)];
    if (code <= HIGHEST_FOREGROUND_CODE) {
      state.foreground = base;
      state.attributes =
          static_cast<std::uint8_t>(code >= 8 ? state.attributes | 1U : state.attributes & ~1U);
    } else {
      state.background = base;
    }
    emit_code(state, rendition(state));
    return 3;
  }
  if (rest.substr(0, CLEAR_CODE.size()) == CLEAR_CODE) {
    clear(state);
    return CLEAR_CODE.size();
  }
  if (rest.substr(0, PAUSE_CODE.size()) == PAUSE_CODE) {
    // The prompt is the board's, not the file's: it moves the cursor but is no part of
    // the line's width.
    state.out += PAUSE_PROMPT;
    state.column += PAUSE_PROMPT.size();
    return PAUSE_CODE.size();
  }
  show_byte(state, byte);
  return 1;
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
