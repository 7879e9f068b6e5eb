// quorlith-show in-process: what it prints is fed to a small model of the sysop's terminal
// (a UTF-8 ANSI terminal whose tty turns "\n" into CR LF), and the assertions are on the
// cells that terminal ends up showing: characters, and colours in the PC palette that a
// caller's screen uses.
#include "kit/show/show_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/common/cp437.h"
#include "kit/show/show_screen.h"
#include "program/ansi_cookie.h"
#include "program/pipe_cookie.h"
#include "support/board.h"

namespace quorlith::testing {
namespace {

// PC palette numbers of the ANSI colours 0 to 7 (and the other way round: the mapping is its
// own inverse).
constexpr std::array<int, 8> PC_OF_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int LIGHT_GREY = 7;

struct Cell {
  char32_t character = U' ';
  int foreground = LIGHT_GREY;  // PC palette, 0 to 15
  int background = 0;           // PC palette, 0 to 7
  bool reverse = false;
};

// The sysop's terminal: as wide and tall as it needs to be. A clear erases every cell and
// leaves the cursor where it is, as such terminals do. It draws with the sequences a screen
// is made of and notes every other one by what it would make a real terminal do.
class Terminal {
 public:
  void feed(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte == 0x1B) {
        i = escape(text, i);
      } else if (byte == '\n') {
        ++row_;
        column_ = 0;
        ++i;
      } else if (byte == '\r') {
        column_ = 0;
        ++i;
      } else if (byte == '\t') {
        column_ = (column_ / 8 + 1) * 8;
        ++i;
      } else if (byte == '\b') {
        column_ = column_ > 0 ? column_ - 1 : 0;
        ++i;
      } else if (byte == 0x07) {
        ++bells;
        ++i;
      } else if (byte < 0x20 || (byte >= 0x80 && byte < 0xC0)) {
        others.push_back(text.substr(i, 1));  // a control byte, or no UTF-8
        ++i;
      } else if (const char32_t character = decode(text, i);
                 character >= 0x80 && character < 0xA0) {
        others.push_back("C1 " + std::to_string(character));
      } else {
        put(character);
      }
    }
  }

  // What a real terminal would do of its own accord, which a preview must never make it do:
  // the sequences it would answer (typing into the sysop's shell), the modes it would set or
  // reset, the strings it would take (OSC, DCS, APC, PM, SOS) and any other sequence or C1
  // control, each as the text that asked for it.
  std::vector<std::string> answers;
  std::vector<std::string> modes;
  std::vector<std::string> strings;
  std::vector<std::string> others;

  // Each row's characters in UTF-8, without the blanks at its end; no empty rows at the end.
  std::vector<std::string> rows() const {
    std::vector<std::string> shown;
    for (std::size_t r = 0; r < cells_.size(); ++r) {
      std::string line;
      for (std::size_t c = 0; c < trimmed_length(r); ++c) {
        line += utf8_of(cells_[r][c].character);
      }
      shown.push_back(line);
    }
    while (!shown.empty() && shown.back().empty()) {
      shown.pop_back();
    }
    return shown;
  }

  // The foreground colour of each cell of row `r` up to its last character, one hex digit a
  // cell: "EEE" for three yellow cells.
  std::string foregrounds(std::size_t r) const {
    return paint(r, [](const Cell& cell) { return cell.foreground; });
  }
  std::string backgrounds(std::size_t r) const {
    return paint(r, [](const Cell& cell) { return cell.background; });
  }

  // The colours the next character would be written in.
  Cell pen() const { return pen_cell(); }
  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }
  int bells = 0;

 private:
  static char32_t decode(const std::string& text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? char32_t{lead} : char32_t{lead} & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    i += length;
    return value;
  }

  // Takes the escape sequence at `i` and returns where the text goes on.
  std::size_t escape(const std::string& text, std::size_t i) {
    if (i + 1 == text.size()) {
      others.push_back("ESC");
      return i + 1;
    }
    const char kind = text[i + 1];
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // A string runs to BEL or to ESC "\\"; the rest of the text when neither comes.
      std::size_t end = i + 2;
      while (end < text.size() && text[end] != 0x07 &&
             !(text[end] == 0x1B && end + 1 < text.size() && text[end + 1] == '\\')) {
        ++end;
      }
      strings.push_back(text.substr(i, end - i));
      return std::min(text.size(), end + (end < text.size() && text[end] == 0x07 ? 1 : 2));
    }
    if (kind != '[') {
      others.push_back(text.substr(i, 2));
      return i + 2;
    }
    std::size_t end = i + 2;
    while (end < text.size() && text[end] >= 0x20 && text[end] <= 0x3F) {
      ++end;
    }
    if (end == text.size() || text[end] < 0x40 || text[end] > 0x7E) {
      others.push_back(text.substr(i, end - i));
      return end;
    }
    const std::string sequence = text.substr(i, end + 1 - i);
    const std::string parameters = text.substr(i + 2, end - i - 2);
    const char final_byte = text[end];
    if (final_byte == 'n' || final_byte == 'c' || final_byte == 'x' || final_byte == 't') {
      answers.push_back(sequence);
    } else if (final_byte == 'h' || final_byte == 'l') {
      modes.push_back(sequence);
    } else if (parameters.find_first_not_of("0123456789;") != std::string::npos ||
               !obey(parameters, final_byte)) {
      others.push_back(sequence);
    }
    return end + 1;
  }

  // Draws with a sequence a screen is made of; false for any other.
  bool obey(const std::string& parameters, char final_byte) {
    std::vector<int> values{0};
    for (const char c : parameters) {
      if (c == ';') {
        values.push_back(0);
      } else {
        values.back() = values.back() * 10 + (c - '0');
      }
    }
    const auto count = static_cast<std::size_t>(std::max(values[0], 1));
    switch (final_byte) {
      case 'J':
        if (values[0] == 2) {
          cells_.clear();
        }
        return values[0] <= 2;
      case 'K':
        return values[0] <= 2;
      case 'H':
      case 'f':
        row_ = static_cast<std::size_t>(std::max(values[0], 1) - 1);
        column_ = values.size() > 1 ? static_cast<std::size_t>(std::max(values[1], 1) - 1) : 0;
        return true;
      case 'A':
        row_ -= std::min(row_, count);
        return true;
      case 'B':
        row_ += count;
        return true;
      case 'C':
        column_ += count;
        return true;
      case 'D':
        column_ -= std::min(column_, count);
        return true;
      case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        return true;
      case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        return true;
      case 'm':
        render(values);
        return true;
      default:
        return false;
    }
  }

  void render(const std::vector<int>& values) {
    for (const int value : values) {
      if (value == 0) {
        foreground_ = 7;
        background_ = 0;
        bold_ = false;
        reverse_ = false;
      } else if (value == 1) {
        bold_ = true;
      } else if (value == 7) {
        reverse_ = true;
      } else if (value >= 30 && value <= 37) {
        foreground_ = value - 30;
      } else if (value >= 40 && value <= 47) {
        background_ = value - 40;
      }
    }
  }

  Cell pen_cell() const {
    Cell cell;
    cell.foreground = PC_OF_ANSI[static_cast<std::size_t>(foreground_)] + (bold_ ? 8 : 0);
    cell.background = PC_OF_ANSI[static_cast<std::size_t>(background_)];
    cell.reverse = reverse_;
    return cell;
  }

  void put(char32_t character) {
    if (cells_.size() <= row_) {
      cells_.resize(row_ + 1);
    }
    std::vector<Cell>& line = cells_[row_];
    if (line.size() <= column_) {
      line.resize(column_ + 1);
    }
    line[column_] = pen_cell();
    line[column_].character = character;
    ++column_;
  }

  std::size_t trimmed_length(std::size_t r) const {
    std::size_t length = cells_[r].size();
    while (length > 0 && cells_[r][length - 1].character == U' ') {
      --length;
    }
    return length;
  }

  template <typename Colour>
  std::string paint(std::size_t r, Colour colour) const {
    std::string digits;
    for (std::size_t c = 0; r < cells_.size() && c < trimmed_length(r); ++c) {
      digits += "0123456789ABCDEF"[colour(cells_[r][c])];
    }
    return digits;
  }

  std::vector<std::vector<Cell>> cells_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  std::size_t saved_row_ = 0;
  std::size_t saved_column_ = 0;
  int foreground_ = 7;  // ANSI numbers, as the terminal gets them
  int background_ = 0;
  bool bold_ = false;
  bool reverse_ = false;
};

Terminal shown(const std::string& bytes, const ShowOptions& options = {}) {
  Terminal terminal;
  terminal.feed(show_screen(bytes, options));
  return terminal;
}

std::string repeated(char c, std::size_t times) {
  return std::string(times, c);
}

// The standard board with a frame line of CP437 box characters, after one generator's run.
std::string written_by(void (*generator)(Runtime&), const std::string& display) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("vpq.txt", dos_lines({"1", "Header", "\xcd\xcd\xcd"}));
  EXPECT_EQ(board.run(generator), 0u);
  return board.fs.contents(display);
}

// ---- The screens the program writes ------------------------------------------------------

TEST(ShowScreen, AnsiCookieShowsItsTextInTheProgramsColoursAndLeavesThePromptUncoloured) {
  Terminal terminal;
  terminal.feed("earlier output\n");
  terminal.feed(show_screen(written_by(write_ansi_cookie, "cookie.ans"), {}));
  // The clear homes the cursor, so the screen starts at the top; row 1 is the clear's line.
  EXPECT_EQ(terminal.rows(),
            (std::vector<std::string>{"", "Header", "═══", "Line one", "Line two", "═══"}));
  EXPECT_EQ(terminal.foregrounds(1), repeated('E', 6));
  EXPECT_EQ(terminal.foregrounds(2), repeated('1', 3));
  EXPECT_EQ(terminal.foregrounds(3), repeated('F', 8));
  EXPECT_EQ(terminal.foregrounds(5), repeated('1', 3));
  EXPECT_EQ(terminal.backgrounds(3), repeated('0', 8));
  EXPECT_EQ(terminal.row(), 6u);
  EXPECT_EQ(terminal.column(), 0u);
  EXPECT_EQ(terminal.pen().foreground, LIGHT_GREY);
  EXPECT_EQ(terminal.pen().background, 0);
}

TEST(ShowScreen, PipeCookieLooksLikeTheAnsiCookieWithTheBoardsPausePrompt) {
  const Terminal ansi = shown(written_by(write_ansi_cookie, "cookie.ans"));
  const Terminal pipe = shown(written_by(write_pipe_cookie, "ren.asc"));
  std::vector<std::string> expected = ansi.rows();
  expected.push_back(std::string(PAUSE_PROMPT));
  EXPECT_EQ(pipe.rows(), expected);
  for (std::size_t r = 0; r < ansi.rows().size(); ++r) {
    EXPECT_EQ(pipe.foregrounds(r), ansi.foregrounds(r)) << "row " << r;
    EXPECT_EQ(pipe.backgrounds(r), ansi.backgrounds(r)) << "row " << r;
  }
  EXPECT_EQ(pipe.pen().foreground, LIGHT_GREY);
}

TEST(ShowScreen, WithoutClearsARuleLineStandsForEachClearAndTheEarlierScreenStays) {
  for (const std::string& clear : {std::string("%CL"), std::string("\x1b[40m\x1b[2J")}) {
    Terminal terminal;
    terminal.feed("earlier output\n");
    terminal.feed(show_screen("before" + clear + "\r\nafter\r\n", {.clear = false}));
    const std::vector<std::string> rows = terminal.rows();
    ASSERT_EQ(rows.size(), 4u) << clear;
    EXPECT_EQ(rows[0], "earlier output");
    EXPECT_EQ(rows[1], "before");
    EXPECT_EQ(rows[2].rfind("─── clear screen ─", 0), 0u) << rows[2];
    EXPECT_EQ(terminal.foregrounds(2), repeated('7', 79)) << "the rule spans the screen";
    EXPECT_EQ(rows[3], "after");
  }
}

// ---- Pipe codes --------------------------------------------------------------------------

TEST(ShowScreen, PipeCodesGiveThePcPalette) {
  // 00 to 15 name the foreground, 16 to 23 the background.
  for (int code = 0; code <= 23; ++code) {
    // Appended rather than summed: g++ 12 warns falsely of overlap (-Wrestrict) at -O3.
    const std::string digits = std::string(code < 10 ? "0" : "").append(std::to_string(code));
    const Terminal terminal = shown("|" + digits + "x");
    EXPECT_EQ(terminal.rows(), std::vector<std::string>{"x"}) << digits;
    const int foreground = code <= 15 ? code : LIGHT_GREY;
    const int background = code <= 15 ? 0 : code - 16;
    EXPECT_EQ(terminal.foregrounds(0), std::string(1, "0123456789ABCDEF"[foreground])) << digits;
    EXPECT_EQ(terminal.backgrounds(0), std::string(1, "01234567"[background])) << digits;
  }
}

TEST(ShowScreen, APipeCodeChangesOneColourAndKeepsTheOther) {
  const Terminal terminal = shown("|14|17a|20|01b\x1b[1;32m|21c");
  EXPECT_EQ(terminal.rows(), std::vector<std::string>{"abc"});
  EXPECT_EQ(terminal.foregrounds(0), "E1A");  // yellow, blue, then bright green from ANSI
  EXPECT_EQ(terminal.backgrounds(0), "145");
}

TEST(ShowScreen, WhatIsNoPipeCodeShowsAsItIs) {
  for (const char* const text : {"|24", "|99x", "|1x", "|ab", "a|", "|-1", "%PX"}) {
    const Terminal terminal = shown(text);
    EXPECT_EQ(terminal.rows(), std::vector<std::string>{text}) << text;
    EXPECT_EQ(terminal.foregrounds(0), repeated('7', std::string(text).size())) << text;
  }
}

// ---- Characters and line ends ------------------------------------------------------------

TEST(ShowScreen, BytesShowAsTheirCp437Characters) {
  const struct {
    char byte;
    const char* shows;
  } cases[] = {
      {'\x00', " "}, {'\x01', "☺"}, {'\x0e', "♫"}, {'\x1b', "←"}, {'\x1f', "▼"},
      {'~', "~"},    {'\x7f', "⌂"}, {'\x80', "Ç"}, {'\xb0', "░"}, {'\xc9', "╔"},
      {'\xdb', "█"}, {'\xe1', "ß"}, {'\xfb', "√"}, {'\xfe', "■"},
  };
  for (const auto& c : cases) {
    const Terminal terminal = shown(std::string("<") + c.byte + ">");
    EXPECT_EQ(terminal.rows(), std::vector<std::string>{std::string("<") + c.shows + ">"})
        << static_cast<int>(static_cast<unsigned char>(c.byte));
  }
  EXPECT_EQ(shown("\xff.").rows(), std::vector<std::string>{"\u00a0."});
}

TEST(Cp437, EachHighCharacterLeadsBackToItsOwnByte) {
  for (std::size_t byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(cp437_high_byte(CP437_CHARACTERS[byte]), byte) << std::hex << byte;
  }
  EXPECT_EQ(cp437_high_byte(U'A'), 0);
  EXPECT_EQ(cp437_high_byte(U'€'), 0);
}

TEST(ShowScreen, LineEndsMoveTheCursorAsOnACallersTerminal) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"CR LF ends a line", "one\r\ntwo\r\n", {"one", "two"}},
      {"a lone LF keeps the column", "ab\ncd", {"ab", "  cd"}},
      {"a lone CR returns to the first column", "abc\rX", {"Xbc"}},
      {"a tab runs to the next stop", "a\tb", {"a       b"}},
      {"a backspace goes back", "ab\bc", {"ac"}},
      {"0x1A ends the file", "shown\r\n\x1anot shown\r\n", {"shown"}},
      {"an ESC before anything but [ shows",
       "\x1b"
       "a",
       {"←a"}},
      {"an ANSI sequence moves the cursor", "a\x1b[3Cb", {"a   b"}},
      {"a sequence cut short by the line end shows", "a\x1b[1;3\r\nb", {"a←[1;3", "b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown(c.bytes).rows(), c.rows) << c.what;
  }
  EXPECT_EQ(shown("\a").bells, 1) << "a bell rings on a caller's terminal too";
}

TEST(ShowScreen, TheColoursResetAndTheCursorStandsOnAFreshRowAtTheEnd) {
  for (const std::string& end : {std::string("\r\n"), std::string()}) {
    const Terminal terminal = shown("\x1b[0;34mblue" + end);
    EXPECT_EQ(terminal.foregrounds(0), repeated('1', 4));
    EXPECT_EQ(terminal.row(), 1u);
    EXPECT_EQ(terminal.column(), 0u);
    EXPECT_EQ(terminal.pen().foreground, LIGHT_GREY);
    EXPECT_FALSE(terminal.pen().reverse);
  }
  EXPECT_EQ(shown("").rows(), std::vector<std::string>{});
}

// ---- What reaches the terminal ---------------------------------------------------------

TEST(ShowScreen, SequencesOfAScreenDrawIt) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"cursor position", "a\x1b[2;4Hb\x1b[1;6fc", {"a    c", "   b"}},
      {"cursor position, both defaults", "abc\x1b[;Hx", {"xbc"}},
      {"relative moves", "a\x1b[2Bb\x1b[Ac\x1b[3Dd", {"a", "d c", " b"}},
      {"save and restore", "ab\x1b[s\x1b[3;1Hx\x1b[uc", {"abc", "", "x"}},
      {"erase in line and display pass", "ab\x1b[K\x1b[0J\x1b[1Kc", {"abc"}},
      {"numbers of three digits", "\x1b[999;999H\x1b[999A\x1b[999Dx", {"x"}},
  };
  for (const auto& c : cases) {
    const Terminal terminal = shown(c.bytes);
    EXPECT_EQ(terminal.rows(), c.rows) << c.what;
    EXPECT_TRUE(terminal.others.empty()) << c.what << ": " << terminal.others[0];
  }
}

// Each sequence a terminal would answer, take as a string, or obey by changing its modes or
// anything but the screen's cells shows as its bytes, the ESC as a caller's PC shows it.
TEST(ShowScreen, EveryOtherSequenceShowsAsItsBytesAndTheTerminalDoesNothing) {
  const struct {
    const char* what;
    std::string bytes;
    std::string row;
  } cases[] = {
      // Queries a terminal answers by typing into the sysop's shell.
      {"cursor position report", "\x1b[6n", "←[6n"},
      {"device status", "\x1b[5n", "←[5n"},
      {"primary attributes", "\x1b[c", "←[c"},
      {"secondary attributes", "\x1b[>c", "←[>c"},
      {"window report", "\x1b[18t", "←[18t"},
      {"terminal parameters", "\x1b[x", "←[x"},
      // Modes.
      {"alternate screen", "\x1b[?1049h", "←[?1049h"},
      {"hidden cursor", "\x1b[?25l", "←[?25l"},
      {"application cursor keys", "\x1b[?1h", "←[?1h"},
      {"mouse tracking", "\x1b[?1000h", "←[?1000h"},
      {"insert mode", "\x1b[4h", "←[4h"},
      {"line feed mode", "\x1b[20h", "←[20h"},
      // Strings.
      {"clipboard write inside a sequence", "\x1b[\x1b]52;c;aGk=\a", "←[←]52;c;aGk="},
      {"window title", "\x1b]0;owned\x1b\\", "←]0;owned←\\"},
      {"device control", "\x1bP+q544e\x1b\\", "←P+q544e←\\"},
      {"application program command", "\x1b_run\x1b\\", "←_run←\\"},
      {"privacy message", "\x1b^pm\x1b\\", "←^pm←\\"},
      {"start of string", "\x1bXsos\x1b\\", "←Xsos←\\"},
      // Other controls.
      {"scrollback erase", "\x1b[3J", "←[3J"},
      {"printer on", "\x1b[5i", "←[5i"},
      {"scrolling region", "\x1b[2;3r", "←[2;3r"},
      {"cursor style, with an intermediate", "\x1b[1 q", "←[1 q"},
      {"full reset",
       "\x1b"
       "c",
       "←c"},
      {"C1 bytes are CP437 letters",
       "\x9b"
       "6n\x90q\x9d",
       "¢6nÉq¥"},
      {"an ESC 8-bit CSI",
       "\x1b[\x9b"
       "6n",
       "←[¢6n"},
      {"a control byte inside", std::string("\x1b[0\x00m", 5), "←[0 m"},
      {"a shift out", "\x0e", "♫"},
      // Bounds.
      {"a fourth digit", "\x1b[1000A", "←[1000A"},
      {"a seventeenth parameter", "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m",
       "←[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1m"},
      {"a sequence that never ends", "\x1b[" + repeated('1', 200), "←[" + repeated('1', 200)},
      {"too many numbers for a move", "\x1b[1;2A", "←[1;2A"},
      {"a save with a number", "\x1b[1s", "←[1s"},
  };
  for (const auto& c : cases) {
    const Terminal terminal = shown(c.bytes);
    EXPECT_EQ(terminal.rows(), std::vector<std::string>{c.row}) << c.what;
    EXPECT_TRUE(terminal.answers.empty()) << c.what << " answered";
    EXPECT_TRUE(terminal.modes.empty()) << c.what << " set a mode";
    EXPECT_TRUE(terminal.strings.empty()) << c.what << " took a string";
    EXPECT_TRUE(terminal.others.empty()) << c.what << ": " << terminal.others[0];
  }
}

TEST(ShowScreen, RenditionNumbersACallersTerminalDoesNotKnowAreLeftOut) {
  const std::string out = show_screen("\x1b[38;5;196;1mx\x1b[90;4;44my", {});
  EXPECT_EQ(out.find("38"), std::string::npos) << out;
  EXPECT_EQ(out.find("196"), std::string::npos) << out;
  EXPECT_EQ(out.find("90"), std::string::npos) << out;
  Terminal terminal;
  terminal.feed(out);
  EXPECT_EQ(terminal.foregrounds(0), "FF");  // bold light grey, as a caller sees it
  EXPECT_EQ(terminal.backgrounds(0), "01");
  // Those it knows pass as the file wrote them.
  EXPECT_NE(show_screen("\x1b[1;33;44mx", {}).find("\x1b[1;33;44m"), std::string::npos);
}

// ---- Streaming -----------------------------------------------------------------------

// Pieces cut anywhere, inside a sequence, a code or a line end, show what the whole shows.
TEST(ShowScreen, WhereThePiecesOfAFileEndChangesNothing) {
  const std::string file = "\x1b[1;33mHead\x1b[0m\r\n|14pipe|17\x1b[2;5Hat\r\nx\x1b[6ny\r%CL" +
                           repeated('a', 90) + "%PA\x1b[" + repeated('2', 70) + "m\n\x1a" + "never";
  for (const ShowOptions& options :
       {ShowOptions{}, ShowOptions{.clear = false, .width = 80}, ShowOptions{.escapes = false}}) {
    const std::string whole = show_screen(file, options);
    for (std::size_t piece = 1; piece <= 67; ++piece) {
      std::string pieces;
      ScreenState state =
          start_screen(options, [&pieces](std::string_view text) { pieces += text; });
      for (std::size_t at = 0; at < file.size(); at += piece) {
        show_bytes(state, std::string_view(file).substr(at, piece));
      }
      finish_screen(state);
      ASSERT_EQ(pieces, whole) << "pieces of " << piece;
    }
  }
}

// What waits between pieces is a code's worth of bytes, and the sink gets pieces of bounded
// size, even where little input makes much output (a rule line of 32,749 columns per clear).
TEST(ShowScreen, MemoryStaysBoundedWhateverTheInput) {
  std::size_t largest_piece = 0;
  std::size_t total = 0;
  ScreenState state = start_screen({.clear = false, .width = 32750}, [&](std::string_view text) {
    largest_piece = std::max(largest_piece, text.size());
    total += text.size();
  });
  const std::string block = repeated('%', 1) + "CL" + "\x1b[" + repeated('1', 65);
  std::string input;
  while (input.size() < 32768) {
    input += block;
  }
  for (int i = 0; i < 8; ++i) {
    show_bytes(state, input);
    EXPECT_LT(state.pending.size(), 128u);
    EXPECT_LT(state.out.size(), 256u * 1024);
  }
  finish_screen(state);
  EXPECT_GT(total, 100u * 1024 * 1024) << "the input makes much output";
  EXPECT_LT(largest_piece, 256u * 1024);
}

// ---- A terminal without escape sequences -----------------------------------------------

TEST(ShowScreen, WithoutEscapesTheTextShowsInTheTerminalsOwnColours) {
  const std::string out =
      show_screen("\x1b[2J\r\n|14head\r\nab\ncd\x1b[6n\r\n%CL\r\n" + repeated('a', 80) + "\r\n",
                  {.width = 80, .escapes = false});
  const std::vector<std::string> expected = {"head", "ab", "  cd←[6n",
                                             "─── clear screen " +
                                                 [] {
                                                   std::string rule;
                                                   for (int i = 17; i < 79; ++i) {
                                                     rule += "─";
                                                   }
                                                   return rule;
                                                 }(),
                                             repeated('a', 80) + " ◄ wraps: 80 columns"};
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  Terminal terminal;
  terminal.feed(out);
  // The first clear draws a rule line too, at the top.
  std::vector<std::string> rows = terminal.rows();
  ASSERT_FALSE(rows.empty());
  rows.erase(rows.begin());
  EXPECT_EQ(rows, expected);
}

// ---- Lines too wide ----------------------------------------------------------------------

TEST(ShowScreen, WidthMarksEachLineThatWouldWrap) {
  const std::string mark = " ◄ wraps: ";
  const struct {
    const char* what;
    std::string line;
    std::string row;  // as shown, mark included
  } cases[] = {
      {"79 columns fit", repeated('a', 79), repeated('a', 79)},
      {"80 columns leave an empty row", repeated('a', 80), repeated('a', 80) + mark + "80 columns"},
      {"colour codes take no column", "|15\x1b[1;33m" + repeated('a', 79), repeated('a', 79)},
      {"a tab runs to column 80", repeated('a', 72) + "\t",
       repeated('a', 72) + "        " + mark + "80 columns"},
      {"a backspace goes back", repeated('a', 80) + "\bb",
       repeated('a', 79) + "b" + mark + "80 columns"},
      {"the pause prompt is the board's", repeated('a', 60) + "%PA",
       repeated('a', 60) + std::string(PAUSE_PROMPT)},
  };
  for (const auto& c : cases) {
    const Terminal terminal = shown(c.line + "\r\nnext\r\n", {.width = 80});
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{c.row, "next"})) << c.what;
    // The mark stands apart from the file's own text, and the colours go on after it.
    EXPECT_EQ(terminal.foregrounds(1), repeated(terminal.foregrounds(0)[0], 4)) << c.what;
  }
  EXPECT_EQ(shown(repeated('a', 80) + "\r\n").rows(), std::vector<std::string>{repeated('a', 80)})
      << "no width, no marks";
}

// ---- The tool ----------------------------------------------------------------------------

// Standard output as a test sets it up: what prepare reports, and how often each was called.
class FakeOutputConsole : public OutputConsole {
 public:
  OutputKind prepare() override {
    ++prepared;
    return kind;
  }
  void restore() override { ++restored; }

  OutputKind kind = OutputKind::redirected;
  int prepared = 0;
  int restored = 0;
};

struct Kit {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory{fs};
  MemoryProcess process;
  StringConsole console;
  FakeOutputConsole output;
  KitPlatform platform{fs, directory, process, console};

  int run(const std::vector<std::string>& args) { return show_tool(platform, output, args); }
};

TEST(ShowTool, ShowsTheDisplayFilesThatExistInTheOrderARunWritesThem) {
  Kit kit;
  kit.fs.add_file("ren.asc", dos_lines({"|14pipe"}));
  kit.fs.add_file("cookie.asc", dos_lines({"plain"}));
  kit.fs.add_file("info.bbs", dos_lines({"template"}));
  EXPECT_EQ(kit.run({}), 0);
  EXPECT_EQ(kit.console.text, "");
  Terminal terminal;
  terminal.feed(kit.process.output);
  EXPECT_EQ(terminal.rows(),
            (std::vector<std::string>{"==> cookie.asc <==", "plain", "==> ren.asc <==", "pipe"}));
  EXPECT_EQ(terminal.foregrounds(3), "EEEE");
}

TEST(ShowTool, ShowsTheFilesItIsGivenAndSaysWhichItCannotRead) {
  Kit kit;
  kit.fs.add_file("one.ans", dos_lines({"one"}));
  kit.fs.add_file("two.ans", dos_lines({"two"}));
  EXPECT_EQ(kit.run({"two.ans", "missing.ans", "one.ans"}), 1);
  EXPECT_EQ(kit.console.text,
            "quorlith-show: cannot read missing.ans: error 53 (file not found)\n");
  Terminal terminal;
  terminal.feed(kit.process.output);
  EXPECT_EQ(terminal.rows(),
            (std::vector<std::string>{"==> two.ans <==", "two", "==> one.ans <==", "one"}));
}

TEST(ShowTool, SaysSoWhenNoDisplayFileIsThere) {
  Kit kit;
  kit.fs.add_file("fortunes.dat", dos_lines({"1", "*", "#1", "text", "*"}));
  EXPECT_EQ(kit.run({}), 1);
  EXPECT_EQ(kit.process.output, "");
  EXPECT_EQ(kit.console.text, "quorlith-show: no display file here to show\n");
}

TEST(ShowTool, ReadFailuresOfADisplayFileAreReported) {
  Kit kit;
  kit.fs.add_file("cookie.ans", dos_lines({"ansi"}));
  kit.fs.add_file("banner.txt", dos_lines({"banner"}));
  kit.fs.fail(Fault(Call::read, 1, 5, false, 0, "cookie.ans"));
  EXPECT_EQ(kit.run({}), 1);
  EXPECT_EQ(kit.console.text, "quorlith-show: cannot read cookie.ans: error 75 (access denied)\n");
  Terminal terminal;
  terminal.feed(kit.process.output);
  // No title for the screen that failed before any of it was shown.
  EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"==> banner.txt <==", "banner"}));
}

TEST(ShowTool, OptionsAndUsageErrors) {
  const std::string usage = "usage: quorlith-show [--no-clear] [--width N] [FILE...]\n";
  const std::string help =
      usage +
      "  --no-clear   draw a rule for each clear, keeping earlier screens in view\n"
      "  --width N    mark each line of N columns or more: it wraps on N columns\n"
      "  -h, --help   show this help and exit\n"
      "  --version    show the release and exit\n"
      "  --           end the options; FILE - is standard input\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, help, ""},
      {{"-h", "cookie.ans"}, 0, help, ""},
      {{"--version"}, 0, "quorlith-show 1.0\n", ""},
      {{"--width"}, 2, "", "quorlith-show: option --width needs a value\n" + usage},
      {{"--width", "0"},
       2,
       "",
       "quorlith-show: --width takes a whole number from 1 to 32750\n" + usage},
      {{"--width=32751"},
       2,
       "",
       "quorlith-show: --width takes a whole number from 1 to 32750\n" + usage},
      {{"--width", "8O"},
       2,
       "",
       "quorlith-show: --width takes a whole number from 1 to 32750\n" + usage},
      {{"--clear"}, 2, "", "quorlith-show: unknown option --clear\n" + usage},
  };
  for (const auto& c : cases) {
    Kit kit;
    kit.fs.add_file("cookie.ans", dos_lines({"shown"}));
    EXPECT_EQ(kit.run(c.args), c.status) << c.args[0];
    EXPECT_EQ(kit.process.output, c.out) << c.args[0];
    EXPECT_EQ(kit.console.text, c.err) << c.args[0];
  }
}

TEST(ShowTool, OptionsShapeTheScreenAndDoubleDashEndsThem) {
  Kit kit;
  kit.fs.add_file("--no-clear", dos_lines({"%CL", repeated('a', 40)}));
  EXPECT_EQ(kit.run({"--width=40", "--no-clear", "--", "--no-clear"}), 0);
  Terminal terminal;
  terminal.feed(kit.process.output);
  const std::vector<std::string> rows = terminal.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(terminal.foregrounds(0).size(), 39u) << "the rule fits the width";
  EXPECT_EQ(rows[1], repeated('a', 40) + " ◄ wraps: 40 columns");
}

TEST(ShowTool, DashIsStandardInputAndADashFileIsNamedWithADirectory) {
  Kit kit;
  kit.process.input = "|14from the pipe\r\n";
  kit.fs.add_file("./-", dos_lines({"the file"}));
  EXPECT_EQ(kit.run({"--", "-", "./-", "-"}), 0) << kit.console.text;
  Terminal terminal;
  terminal.feed(kit.process.output);
  // Standard input has ended when it comes again, and shows as an empty file, titled.
  EXPECT_EQ(terminal.rows(),
            (std::vector<std::string>{"==> standard input <==", "from the pipe",
                                      "==> ./- <==", "the file", "==> standard input <=="}));
  EXPECT_EQ(terminal.foregrounds(1), repeated('E', 13));
}

TEST(ShowTool, AFileIsShownUpToTheLimitAndThenStopsWithAMessage) {
  const struct {
    std::uint64_t size;
    int status;
    std::string err;
  } cases[] = {
      {SHOW_LIMIT, 0, ""},
      {SHOW_LIMIT + 1, 1,
       "quorlith-show: stopped endless after 16,777,216 bytes: no display file is that long\n"},
  };
  for (const auto& c : cases) {
    Kit kit;
    kit.fs.add_file("endless", std::string(static_cast<std::size_t>(c.size), 'a'));
    kit.fs.add_file("after", dos_lines({"next"}));
    EXPECT_EQ(kit.run({"endless", "after"}), c.status) << c.size;
    EXPECT_EQ(kit.console.text, c.err) << c.size;
    // The file's title and text, then the line end and reset that end a screen, then the
    // next file under its title.
    const std::string title = "==> endless <==\n";
    const std::string tail = "\n\x1b[0m==> after <==\nnext\n\x1b[0m";
    ASSERT_GT(kit.process.output.size(), tail.size());
    EXPECT_EQ(kit.process.output.substr(0, title.size()), title);
    EXPECT_EQ(kit.process.output.substr(kit.process.output.size() - tail.size()), tail);
    EXPECT_EQ(kit.process.output.size(), title.size() + SHOW_LIMIT + tail.size()) << c.size;
  }
}

TEST(ShowTool, StandardOutputIsReadiedOnceAndGivenBack) {
  const struct {
    std::vector<std::string> args;
    int prepared;
  } cases[] = {
      {{"cookie.ans", "missing", "cookie.ans"}, 1},
      {{"--help"}, 0},
      {{"--width"}, 0},
  };
  for (const auto& c : cases) {
    Kit kit;
    kit.fs.add_file("cookie.ans", dos_lines({"shown"}));
    kit.run(c.args);
    EXPECT_EQ(kit.output.prepared, c.prepared) << c.args[0];
    EXPECT_EQ(kit.output.restored, c.prepared) << c.args[0];
  }
}

// A console that would print escape sequences gets plain text; any other output, a file, a
// pipe or a terminal, gets the same sequences.
TEST(ShowTool, AConsoleWithoutEscapesGetsPlainText) {
  for (const OutputKind kind :
       {OutputKind::redirected, OutputKind::terminal, OutputKind::plain_console}) {
    Kit kit;
    kit.output.kind = kind;
    kit.fs.add_file("cookie.ans", dos_lines({"\x1b[1;33mHeader"}));
    EXPECT_EQ(kit.run({"cookie.ans"}), 0);
    const bool plain = kind == OutputKind::plain_console;
    EXPECT_EQ(kit.process.output, plain ? "Header\n" : "\x1b[1;33mHeader\n\x1b[0m")
        << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace quorlith::testing
