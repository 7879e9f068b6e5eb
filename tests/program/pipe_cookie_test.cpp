/*
 * Runs write_pipe_cookie on a prepared board and compares the bytes of "ren.asc" with the header,
 * frame and fortune lines, each behind its colour code, between %CL and %PA. The failure cases
 * change one thing on the board and check both the error and how far the output got, which fixes
 * the order of the generator's steps.
 */
#include "program/pipe_cookie.h"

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

TEST(PipeCookie, WritesCodedLines) {
  Board board;
  set_up_standard_board(board);
  EXPECT_EQ(board.run(write_pipe_cookie), 0u);
  EXPECT_EQ(board.fs.contents("ren.asc"),
            "%CL\r\n|14Header\r\n|01-=-\r\n|15Line one\r\n|15Line two\r\n|01-=-\r\n%PA\r\n");
}

TEST(PipeCookie, CodesStandRightBeforeTheirText) {
  Board board;
  set_up_standard_board(board);
  // The header's own digit follows the code directly: |14 and "5 stars" give "|145 stars", with no
  // space put between.
  board.fs.add_file("vpq.txt", dos_lines({"5", "5 stars", ""}));
  board.fs.add_file("fortunes.dat", fortune_file("1", {{"", "|04red"}}));
  EXPECT_EQ(board.run(write_pipe_cookie), 0u);
  EXPECT_EQ(board.fs.contents("ren.asc"),
            "%CL\r\n|145 stars\r\n|01\r\n|15\r\n|15|04red\r\n|01\r\n%PA\r\n");

  // The second run on the same board must replace the first output; an empty entry leaves the two
  // frame lines adjacent.
  board.fs.add_file("fortunes.dat", fortune_file("1", {{}}));
  EXPECT_EQ(board.run(write_pipe_cookie), 0u);
  EXPECT_EQ(board.fs.contents("ren.asc"), "%CL\r\n|145 stars\r\n|01\r\n|01\r\n%PA\r\n");
}

TEST(PipeCookie, KeepsTheLinesWrittenBeforeAFailure) {
  const std::string opening = "%CL\r\n|14Header\r\n";
  expect_failures(
      write_pipe_cookie, "ren.asc",
      {
          {"no fortune file",
           [](Board& b) {
             // The first open for reading is the fortune file's, and it comes before the display
             // is emptied, so the old screen stays.
             b.fs.fail(Fault{Call::open_read, 1, 2});
           },
           53, OLD_DISPLAY},
          {"display read-only", [](Board& b) { b.fs.add_file("ren.asc", OLD_DISPLAY, true); }, 75,
           OLD_DISPLAY},
          {"empty fortune file", [](Board& b) { b.fs.add_file("fortunes.dat", ""); }, 62, ""},
          {"one configuration line", [](Board& b) { b.fs.add_file("vpq.txt", "5\r\n"); }, 62, ""},
          {"two configuration lines", [](Board& b) { b.fs.add_file("vpq.txt", "5\r\nHeader\r\n"); },
           62, opening},
          {"count beyond the entries",
           [](Board& b) {
             // The search for the entry starts only after the frame is written, so the frame is
             // kept.
             b.clock.tick_count = 1000;  // draws entry 3 of 3
             b.fs.add_file("fortunes.dat", fortune_file("3", {{"A"}}));
           },
           62, opening + "|01-=-\r\n"},
          {"entry not closed", [](Board& b) { b.fs.add_file("fortunes.dat", "1\r\n*\r\n#1\r\nA"); },
           62, opening + "|01-=-\r\n|15A\r\n"},
          {"disk full at the closing code",
           [](Board& b) { b.fs.fail(Fault::disk_full_before("ren.asc", "%PA")); }, 61,
           opening + "|01-=-\r\n|15Line one\r\n|15Line two\r\n|01-=-\r\n"},
      });
}

}  // namespace
}  // namespace quorlith
