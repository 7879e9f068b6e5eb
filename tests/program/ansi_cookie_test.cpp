/*
 * Runs write_ansi_cookie on a test board and compares cookie.ans byte for byte with the expected
 * colour sequences and text. The failure table also fixes the order of work: the fortune count is
 * read once the display is emptied but before the clear sequence is written, and the header is
 * written before the frame line is read.
 */
#include "program/ansi_cookie.h"

#include <gtest/gtest.h>

#include "support/board.h"

namespace quorlith {
namespace {

using testing::Board;
using testing::Call;
using testing::dos_lines;
using testing::expect_failures;
using testing::Fault;
using testing::fortune_file;
using testing::OLD_DISPLAY;

const std::string CLEAR = "\x1b[40m\x1b[2J\r\n";
const std::string HEADER = "\x1b[1;33mHeader\r\n";
// The leading 0 drops the header's bold, leaving plain blue. Entry lines begin with 0;1 so that
// they are bold without the frame's blue.
const std::string FRAME = "\x1b[0;34m-=-\r\n";

TEST(AnsiCookie, WritesColouredLines) {
  Board board;
  set_up_standard_board(board);
  EXPECT_EQ(board.run(write_ansi_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.ans"),
            CLEAR + HEADER + FRAME + "\x1b[0;1mLine one\r\n\x1b[0;1mLine two\r\n" + FRAME);
}

TEST(AnsiCookie, EmptyLinesKeepTheirColour) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("vpq.txt", dos_lines({"2", "", ""}));
  board.fs.add_file("fortunes.dat", fortune_file("1", {{"", "\x1b[31mred"}}));
  EXPECT_EQ(board.run(write_ansi_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.ans"), CLEAR + "\x1b[1;33m\r\n\x1b[0;34m\r\n" +
                                                 "\x1b[0;1m\r\n\x1b[0;1m\x1b[31mred\r\n" +
                                                 "\x1b[0;34m\r\n");

  // An entry with no lines puts nothing between the two frame lines, not even a colour, while the
  // empty line above still got its colour and line end.
  board.fs.add_file("fortunes.dat", fortune_file("1", {{}}));
  EXPECT_EQ(board.run(write_ansi_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.ans"), CLEAR + "\x1b[1;33m\r\n\x1b[0;34m\r\n\x1b[0;34m\r\n");
}

// Output is not rolled back, even inside an escape sequence: a disk that fills before "33m" leaves
// the header colour cut off after "1;".
TEST(AnsiCookie, KeepsTheLinesWrittenBeforeAFailure) {
  expect_failures(
      write_ansi_cookie, "cookie.ans",
      {
          {"no fortune file",
           [](Board& b) {
             b.fs.fail(Fault{Call::open_read, 1, 2});
           },
           53, OLD_DISPLAY},
          {"display read-only", [](Board& b) { b.fs.add_file("cookie.ans", OLD_DISPLAY, true); },
           75, OLD_DISPLAY},
          {"empty fortune file", [](Board& b) { b.fs.add_file("fortunes.dat", ""); }, 62, ""},
          {"one configuration line", [](Board& b) { b.fs.add_file("vpq.txt", "2\r\n"); }, 62,
           CLEAR},
          {"two configuration lines", [](Board& b) { b.fs.add_file("vpq.txt", "2\r\nHeader\r\n"); },
           62, CLEAR + HEADER},
          {"count beyond the entries",
           [](Board& b) {
             // The count line promises three entries but the file holds one, so the search for
             // entry 3 reaches the end of input.
             b.clock.tick_count = 1000;  // draws entry 3 of 3
             b.fs.add_file("fortunes.dat", fortune_file("3", {{"A"}}));
           },
           62, CLEAR + HEADER + FRAME},
          {"entry not closed", [](Board& b) { b.fs.add_file("fortunes.dat", "1\r\n*\r\n#1\r\nA"); },
           62, CLEAR + HEADER + FRAME + "\x1b[0;1mA\r\n"},
          {"disk full at the header",
           [](Board& b) { b.fs.fail(Fault::disk_full_before("cookie.ans", "Header")); }, 61,
           CLEAR + "\x1b[1;33m"},
          {"disk full inside the header colour",
           [](Board& b) { b.fs.fail(Fault::disk_full_before("cookie.ans", "33m")); }, 61,
           CLEAR + "\x1b[1;"},
      });
}

}  // namespace
}  // namespace quorlith
