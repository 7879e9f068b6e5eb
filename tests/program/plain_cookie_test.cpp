/*
 * Runs write_plain_cookie and compares "cookie.asc" with header, frame, fortune and frame, written
 * without any codes. The failure cases stop the generator at successive steps and check the error
 * together with the bytes already written, so they also pin down the order in which it opens its
 * files, reads them and writes.
 */
#include "program/plain_cookie.h"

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

TEST(PlainCookie, WritesHeaderFrameFortuneFrame) {
  Board board;
  set_up_standard_board(board);
  EXPECT_EQ(board.run(write_plain_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.asc"), "Header\r\n-=-\r\nLine one\r\nLine two\r\n-=-\r\n");
  // Only this generator's own display may change; the other one on the board keeps its old text.
  EXPECT_EQ(board.fs.contents("cookie.ans"), OLD_DISPLAY);
}

TEST(PlainCookie, EmptyLinesAndEntries) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("vpq.txt", dos_lines({"3", "", ""}));
  // Escape sequences and pipe codes inside a fortune pass through unchanged, and "* " with its
  // trailing space is text, not a separator.
  board.fs.add_file("fortunes.dat", fortune_file("1", {{"", "\x1b[5m|15 ok", "* "}}));
  EXPECT_EQ(board.run(write_plain_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.asc"), "\r\n\r\n\r\n\x1b[5m|15 ok\r\n* \r\n\r\n");

  board.fs.add_file("fortunes.dat", fortune_file("1", {{}}));
  EXPECT_EQ(board.run(write_plain_cookie), 0u);
  // Three line ends: the empty header, the frame above and the frame below, with nothing for the
  // entry.
  EXPECT_EQ(board.fs.contents("cookie.asc"), "\r\n\r\n\r\n");
}

TEST(PlainCookie, KeepsTheLinesWrittenBeforeAFailure) {
  const std::string header_frame = "Header\r\n-=-\r\n";
  expect_failures(
      write_plain_cookie, "cookie.asc",
      {
          {"no fortune file",
           [](Board& b) {
             b.fs.fail(Fault{Call::open_read, 1, 2});
           },
           53, OLD_DISPLAY},
          {"display read-only", [](Board& b) { b.fs.add_file("cookie.asc", OLD_DISPLAY, true); },
           75, OLD_DISPLAY},
          {"no configuration",
           [](Board& b) {
             // The second open for reading is the configuration's. The display is emptied between
             // the two opens, so here it ends up empty, where a missing fortune file leaves the
             // old text.
             b.fs.fail(Fault{Call::open_read, 2, 2});
           },
           53, ""},
          {"empty fortune file", [](Board& b) { b.fs.add_file("fortunes.dat", ""); }, 62, ""},
          {"one configuration line", [](Board& b) { b.fs.add_file("vpq.txt", "3\r\n"); }, 62, ""},
          {"two configuration lines", [](Board& b) { b.fs.add_file("vpq.txt", "3\r\nHeader\r\n"); },
           62, "Header\r\n"},
          {"count beyond the entries",
           [](Board& b) {
             b.clock.tick_count = 1000;  // draws entry 3 of 3
             b.fs.add_file("fortunes.dat", fortune_file("3", {{"A"}}));
           },
           62, header_frame},
          {"entry not closed",
           [](Board& b) { b.fs.add_file("fortunes.dat", "1\r\n*\r\n#1\r\nA\r\nB"); }, 62,
           header_frame + "A\r\nB\r\n"},
          {"count too large", [](Board& b) { b.fs.add_file("fortunes.dat", "1e39\r\n"); }, 6, ""},
          {"disk full at the frame",
           [](Board& b) {
             // A line's text and its line end are separate writes: "Header", its line end, then
             // "-=-" as the third, of which one byte gets through.
             b.fs.fail(Fault{Call::write, 3, 0, false, 1, "cookie.asc"});
           },
           61, "Header\r\n-"},
      });
}

}  // namespace
}  // namespace quorlith
