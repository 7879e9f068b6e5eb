// The columns a line takes on a caller's screen, as the check, the import and the show count
// them: by cases at each kind of cell, and against the show's own mark of a wrapping line.
#include "kit/common/screen_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/common/report_text.h"
#include "kit/show/show_screen.h"

namespace quorlith {
namespace {

TEST(CellWidth, CountsEachCellAsACallersScreenShowsIt) {
  const struct {
    std::string line;
    std::size_t columns;
  } cases[] = {
      {"", 0},
      {"plain", 5},
      // palette pipe codes are colours; beyond the palette they are text
      {"|00a|15b|16c|23d", 4},
      {"|24a", 4},
      {"|99", 3},
      {"|1", 2},
      // control bytes a terminal does not act on show as CP437 characters
      {std::string("\x01\x02\x7F", 3), 3},
      {std::string("a\0b", 3), 3},
      // a bell rings, a line feed keeps the column, a tab goes to the next stop
      {"a\a\nb", 2},
      {"a\tb", 9},
      {"abc\b\bX", 3},
      {"\b\bab", 2},
      // obeyed sequences take no column; any other shows as its bytes, ESC as an arrow
      {"\x1b[1;33mab\x1b[0m", 2},
      {"\x1b[5Cab\x1b[K", 2},
      {"\x1b[?25lab", 8},
      {"\x1b(Bab", 5},
      {"\x1b", 1},
      // a clear starts the line anew; the pause prompt moves the text after it on
      {"abcdef%CLxy", 2},
      {"abcdef\x1b[2Jxy", 2},
      {"ab%PAc", 28},
      {"%PA", 0},
      {"50%PA", 2},
      // a "%" or "|" that starts no code is a character within the text around it
      {"100% sure|", 10},
      {"a%Cb%", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cell_width(c.line), c.columns) << '"' << c.line << '"';
  }
}

TEST(CellWidth, CountsUtf8TextByItsCharacters) {
  EXPECT_EQ(text_columns("\xE2\x94\x80\xE2\x94\x80|24"), 5u);
  EXPECT_EQ(text_columns("\xC4\xC4"), 2u);  // CP437 box lines, not UTF-8
}

// The show marks a line of 80 columns or more as wrapping; a line the count puts at 79 is not
// marked, one it puts at 80 is.
TEST(CellWidth, AgreesWithTheShowsWrapMark) {
  ShowOptions options;
  options.width = 80;
  options.escapes = false;
  for (const std::string& body :
       {std::string(), std::string("|24|99"), std::string("\x01\x02\x03"),
        std::string("\x1b[1m|07"), std::string("ab\tc"), std::string("%PA")}) {
    for (const std::size_t pad : {std::size_t{0}, std::size_t{1}, std::size_t{40}}) {
      std::string line = body + std::string(pad, 'x');
      const std::size_t width = cell_width(line);
      if (width < 79) {
        line += std::string(79 - width, 'y');
      }
      for (const std::string& shown : {line, line + "z"}) {
        const bool marked = show_screen(shown + "\r\n", options).find("wraps") != std::string::npos;
        EXPECT_EQ(marked, cell_width(shown) >= 80) << '"' << shown << '"';
      }
    }
  }
}

}  // namespace
}  // namespace quorlith
