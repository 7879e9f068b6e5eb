/*
 * Runs write_banner on a test board and checks that banner.txt holds the lines of info.bbs up to
 * its separator, followed by the same text as the plain cookie screen. The failure table shows how
 * far a run gets: the fortune file is opened and the template checked before the old banner is
 * emptied, the fortune count is read before template lines are written, and the configuration
 * lines come after them.
 */
#include "program/banner.h"

#include <gtest/gtest.h>

#include "program/plain_cookie.h"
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

const std::string COOKIE = "Header\r\n-=-\r\nLine one\r\nLine two\r\n-=-\r\n";

TEST(Banner, TemplatePartThenTheCookie) {
  Board board;
  set_up_standard_board(board);
  EXPECT_EQ(board.run(write_banner), 0u);
  EXPECT_EQ(board.fs.contents("banner.txt"), "Welcome\r\n\r\n" + COOKIE);
  // Asked first whether a run may read it (open, close), then read: open, one block, close.
  EXPECT_EQ(board.fs.calls_on("info.bbs").size(), 5u);
}

// Only a line that is exactly "*" ends the template part. The first three lines have a space or a
// second star and are copied as text; the fourth ends the part, so the second "*" and "after"
// never reach the banner.
TEST(Banner, TemplateEndsAtTheFirstSeparatorOnly) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("info.bbs", dos_lines({"* ", " *", "**", "*", "*", "after"}));
  EXPECT_EQ(board.run(write_banner), 0u);
  EXPECT_EQ(board.fs.contents("banner.txt"), "* \r\n *\r\n**\r\n" + COOKIE);

  // An empty template part gives what the plain screen shows.
  board.fs.add_file("info.bbs", "*\r\nunused");
  // Both programs run on the same board with the same inputs, so their displays can be compared
  // directly.
  EXPECT_EQ(board.run(write_banner), 0u);
  EXPECT_EQ(board.run(write_plain_cookie), 0u);
  EXPECT_EQ(board.fs.contents("banner.txt"), board.fs.contents("cookie.asc"));
}

TEST(Banner, KeepsTheLinesWrittenBeforeAFailure) {
  const std::string part = "Welcome\r\n\r\n";
  expect_failures(
      write_banner, "banner.txt",
      {
          {"no fortune file",
           [](Board& b) {
             b.fs.fail(Fault{Call::open_read, 1, 2});
           },
           53, OLD_DISPLAY},
          {"display read-only", [](Board& b) { b.fs.add_file("banner.txt", OLD_DISPLAY, true); },
           75, OLD_DISPLAY},
          {"no template",
           [](Board& b) {
             // Unlike the refused templates below, a missing one does not stop the run before the
             // banner is emptied, so the old screen is lost.
             b.fs.fail(Fault{Call::open_read, 1, 2, true, 0, "info.bbs"});
           },
           53, ""},
          // Refused before the banner is emptied: the screen of the last run stays.
          {"template a link another account owns",
           [](Board& b) {
             b.fs.fail(Fault{Call::open_read, 1, CODE_LINK_REFUSED, false, 0, "info.bbs"});
           },
           65, OLD_DISPLAY},
          {"template a FIFO",
           [](Board& b) {
             b.fs.fail(Fault{Call::open_read, 1, CODE_NOT_A_FILE, false, 0, "info.bbs"});
           },
           68, OLD_DISPLAY},
          {"empty fortune file", [](Board& b) { b.fs.add_file("fortunes.dat", ""); }, 62, ""},
          {"template without separator",
           [](Board& b) {
             // Lines are copied as they are read, so both are in the banner when the input ends
             // without a separator, and no cookie follows.
             b.fs.add_file("info.bbs", dos_lines({"A", "B"}));
           },
           62, "A\r\nB\r\n"},
          {"separator hidden by end-of-text",
           [](Board& b) { b.fs.add_file("info.bbs", "A\r\n\x1a*\r\n"); }, 62, "A\r\n"},
          {"one configuration line", [](Board& b) { b.fs.add_file("vpq.txt", "4\r\n"); }, 62, part},
          {"two configuration lines", [](Board& b) { b.fs.add_file("vpq.txt", "4\r\nHeader\r\n"); },
           62, part + "Header\r\n"},
          {"count beyond the entries",
           [](Board& b) {
             // Only entry 1 exists, so the search fails after the template part, header and first
             // frame line are written.
             b.clock.tick_count = 1000;  // draws entry 3 of 3
             b.fs.add_file("fortunes.dat", fortune_file("3", {{"A"}}));
           },
           62, part + "Header\r\n-=-\r\n"},
          {"entry not closed", [](Board& b) { b.fs.add_file("fortunes.dat", "1\r\n*\r\n#1\r\nA"); },
           62, part + "Header\r\n-=-\r\nA\r\n"},
      });
}

}  // namespace
}  // namespace quorlith
