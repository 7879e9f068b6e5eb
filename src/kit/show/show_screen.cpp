// The file is shown line by line, a line being the bytes up to CR LF, so that the columns a
// line takes are known when its end is written and a mark can follow it. The colours set so
// far are kept as a caller's terminal keeps them, foreground, background and bold, because a
// pipe code changes one of them and must write the others again.
#include "kit/show/show_screen.h"

#include <algorithm>
#include <array>
#include <utility>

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
constexpr std::string_view CLEAR_CODE = "%CL";
constexpr std::string_view PAUSE_CODE = "%PA";
constexpr std::string_view ANSI_CLEAR = "\x1b[2J";
constexpr std::string_view ANSI_HOME = "\x1b[H";
constexpr std::string_view ANSI_RESET = "\x1b[0m";
constexpr std::string_view ANSI_REVERSE = "\x1b[7m";
constexpr std::string_view RULE_LABEL = "\u2500\u2500\u2500 clear screen ";
constexpr std::size_t RULE_LABEL_COLUMNS = 17;
constexpr std::string_view RULE = "\u2500";
constexpr int HIGHEST_FOREGROUND_CODE = 15;
constexpr int HIGHEST_BACKGROUND_CODE = 23;
constexpr int DEFAULT_FOREGROUND = 7;  // light grey, in ANSI and PC order alike

// ANSI colour numbers in the order of the PC palette: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr std::array<int, 8> ANSI_OF_PC = {0, 4, 2, 6, 1, 5, 3, 7};

struct Colours {
  int foreground = DEFAULT_FOREGROUND;  // ANSI numbers, 0 to 7
  int background = 0;
  bool bold = false;
};

// The colours after the select-graphic-rendition parameters `parameters` ("1;33").
void apply_rendition(std::string_view parameters, Colours& colours) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int value = 0;
    for (std::size_t i = start; i < end; ++i) {
      if (parameters[i] < '0' || parameters[i] > '9' || value > 999) {
        value = -1;
        break;
      }
      value = value * 10 + (parameters[i] - '0');
    }
    if (value == 0) {
      colours = Colours{};
    } else if (value == 1) {
      colours.bold = true;
    } else if (value == 22) {
      colours.bold = false;
    } else if (value >= 30 && value <= 37) {
      colours.foreground = value - 30;
    } else if (value == 39) {
      colours.foreground = DEFAULT_FOREGROUND;
    } else if (value >= 40 && value <= 47) {
      colours.background = value - 40;
    } else if (value == 49) {
      colours.background = 0;
    }
    if (end == parameters.size()) {
      return;
    }
    start = end + 1;
  }
}

std::string rendition(const Colours& colours) {
  return "\x1b[0;" + std::string(colours.bold ? "1;" : "") + "3" +
         std::to_string(colours.foreground) + ";4" + std::to_string(colours.background) + "m";
}

// The two-digit number of a pipe code at the start of `rest`, or -1 when none starts there.
int pipe_code(std::string_view rest) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (rest.size() < 3 || rest[0] != '|' || !is_digit(rest[1]) || !is_digit(rest[2])) {
    return -1;
  }
  return (rest[1] - '0') * 10 + (rest[2] - '0');
}

// The length of the ANSI sequence at the start of `rest`, which begins with ESC "[": its
// parameters and intermediates run up to a final byte from 0x40 to 0x7E. Without a final byte
// the rest is all sequence.
std::size_t sequence_length(std::string_view rest) {
  std::size_t end = 2;
  while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7E)) {
    ++end;
  }
  return end < rest.size() ? end + 1 : rest.size();
}

class Screen {
 public:
  explicit Screen(const ShowOptions& options) : options_(options) {}

  // Shows one line of the file, without its line end.
  void show_line(std::string_view line) {
    widest_ = 0;
    std::size_t i = 0;
    while (i < line.size()) {
      i += show_next(line.substr(i));
    }
  }

  // Ends the line just shown: its mark, when it is too wide, and the terminal's line end.
  void end_line() {
    if (options_.width != 0 && widest_ >= options_.width) {
      out_ += std::string(ANSI_RESET) + " " + std::string(ANSI_REVERSE) +
              "\u25C4 wraps: " + std::to_string(widest_) + " columns" + rendition(colours_);
    }
    out_ += "\n";
    column_ = 0;
  }

  std::string finish() {
    if (column_ != 0) {
      out_ += "\n";
    }
    out_ += ANSI_RESET;
    return std::move(out_);
  }

 private:
  // Shows what starts `rest` and returns the bytes it took.
  std::size_t show_next(std::string_view rest) {
    const char byte = rest[0];
    if (byte == ESC && rest.size() > 1 && rest[1] == '[') {
      const std::size_t length = sequence_length(rest);
      obey_sequence(rest.substr(0, length));
      return length;
    }
    if (const int code = pipe_code(rest); code >= 0 && code <= HIGHEST_BACKGROUND_CODE) {
      const int base = ANSI_OF_PC[static_cast<std::size_t>(code % 8)];
      if (code <= HIGHEST_FOREGROUND_CODE) {
        colours_.foreground = base;
        colours_.bold = code >= 8;
      } else {
        colours_.background = base;
      }
      out_ += rendition(colours_);
      return 3;
    }
    if (rest.substr(0, CLEAR_CODE.size()) == CLEAR_CODE) {
      clear();
      return CLEAR_CODE.size();
    }
    if (rest.substr(0, PAUSE_CODE.size()) == PAUSE_CODE) {
      // The prompt is the board's, not the file's: it moves the cursor but is no part of
      // the line's width.
      out_ += PAUSE_PROMPT;
      column_ += PAUSE_PROMPT.size();
      return PAUSE_CODE.size();
    }
    show_byte(byte);
    return 1;
  }

  void obey_sequence(std::string_view sequence) {
    // Cut short by the line end, it would take the sysop's line end into it.
    if (sequence.size() < 3 || sequence.back() < 0x40 || sequence.back() > 0x7E) {
      return;
    }
    if (sequence == ANSI_CLEAR) {
      clear();
      return;
    }
    out_ += sequence;
    if (sequence.back() == 'm') {
      apply_rendition(sequence.substr(2, sequence.size() - 3), colours_);
    }
  }

  void show_byte(char byte) {
    switch (byte) {
      case CR:
        out_ += CR;
        column_ = 0;
        return;
      case LF:
        // A caller's terminal moves down and keeps the column; the sysop's returns as well.
        out_ += "\n";
        if (column_ > 0) {
          out_ += "\x1b[" + std::to_string(column_) + "C";
        }
        return;
      case TAB:
        out_ += TAB;
        column_ = (column_ / TAB_STOP + 1) * TAB_STOP;
        widest_ = std::max(widest_, column_);
        return;
      case BACKSPACE:
        out_ += BACKSPACE;
        column_ = column_ > 0 ? column_ - 1 : 0;
        return;
      case BELL:
        out_ += BELL;
        return;
      default:
        out_ += utf8_of(CP437_CHARACTERS[static_cast<unsigned char>(byte)]);
        advance(1);
    }
  }

  void advance(std::size_t columns) {
    column_ += columns;
    widest_ = std::max(widest_, column_);
  }

  // A caller's terminal clears and homes the cursor; the sysop's, told only to clear, would
  // leave the cursor where it stood. A rule line instead starts a row of its own.
  void clear() {
    if (options_.clear) {
      out_ += std::string(ANSI_CLEAR) + std::string(ANSI_HOME);
    } else {
      if (column_ != 0) {
        out_ += "\n";
      }
      const std::size_t columns = options_.width != 0 ? options_.width - 1 : SCREEN_COLUMNS;
      out_ += std::string(ANSI_RESET) + std::string(RULE_LABEL);
      for (std::size_t at = RULE_LABEL_COLUMNS; at < columns; ++at) {
        out_ += RULE;
      }
      out_ += rendition(colours_);
    }
    column_ = 0;
    widest_ = 0;
  }

  const ShowOptions& options_;
  std::string out_;
  Colours colours_;
  std::size_t column_ = 0;
  std::size_t widest_ = 0;  // the rightmost column the line has reached
};

}  // namespace

std::string show_screen(std::string_view bytes, const ShowOptions& options) {
  if (const std::size_t end = bytes.find(END_OF_FILE); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  Screen screen(options);
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string_view::npos) {
      screen.show_line(bytes.substr(start));
      break;
    }
    screen.show_line(bytes.substr(start, end - start));
    screen.end_line();
    start = end + 2;
  }
  return screen.finish();
}

}  // namespace quorlith
