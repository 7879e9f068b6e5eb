/*
 * Runs the whole program through program_entry and checks what a caller can observe: the exit
 * status, the console text, the display files and the log of file calls. The first line of
 * "vpq.txt" decides which generators start, and the cases cover that choice, how little the driver
 * itself reads, and what remains when a generator fails midway.
 */
#include "program/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/program_entry.h"
#include "support/board.h"

namespace quorlith {
namespace {

using testing::Board;
using testing::Call;
using testing::dos_lines;
using testing::OLD_DISPLAY;

const std::string BANNER =
    "Quorlith version 1.0\n"
    "Nimbrel software release #1\n"
    "(C) 1994 Nimbrel Software. All rights reserved.\n"
    "For support, contact Orrin Vale\n"
    "by e-mail at orrin.vale@nimbrel.example\n"
    "         &                   \n"
    "Nimbrel Support BBS, (555) 014-2296\n";
const std::string CONFIGURATION_MESSAGE = "error in con.fig file\n";

// The display files that a run rewrote, in the order they were opened for output.
std::vector<std::string> displays_written(const Board& board) {
  // A display that did not exist would be logged as open_write and again as create and so be
  // listed twice; the expected lists count on the files being there.
  std::vector<std::string> written;
  for (const auto& record : board.fs.calls()) {
    if (record.call == Call::open_write || record.call == Call::create) {
      written.push_back(record.name);
    }
  }
  return written;
}

// The mode is compared as a single-precision number. Below 1 or above 6 it brings the message and
// a failed exit; 2.5 is within the range but equals no mode, so nothing runs and the exit is
// normal. 2.00000001 rounds to 2 when stored and does start a generator.
TEST(RunProgram, RunModeSelectsTheGenerators) {
  const std::vector<std::string> all = {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"};
  const struct {
    std::string line;
    std::vector<std::string> written;
    bool message;
  } cases[] = {
      {"1", all, false},
      {"2", {"cookie.ans"}, false},
      {"3", {"cookie.asc"}, false},
      {"4", {"banner.txt"}, false},
      {"5", {"ren.asc"}, false},
      {"6", {}, false},
      {"2.5", {}, false},
      {"2.00000001", {"cookie.ans"}, false},
      {"  4 banner only", {"banner.txt"}, false},
      {"&H5", {"ren.asc"}, false},
      {"0", {}, true},
      {"7", {}, true},
      {"-1", {}, true},
      {"0.5", {}, true},
      {"6.5", {}, true},
      {"", {}, true},
      {"two", {}, true},
  };
  for (const auto& c : cases) {
    Board board;
    set_up_standard_board(board);
    board.fs.add_file("vpq.txt", dos_lines({c.line, "Header", "-=-"}));
    const int status = program_entry(board.runtime, run_program);
    EXPECT_EQ(displays_written(board), c.written) << c.line;
    EXPECT_EQ(board.console.text, BANNER + (c.message ? CONFIGURATION_MESSAGE : "")) << c.line;
    EXPECT_EQ(status, c.message ? EXIT_FAILED : EXIT_NORMAL) << c.line;
    EXPECT_EQ(board.fs.open_handles(), 0u) << c.line;
  }
}

TEST(RunProgram, OnlyLineOneOfTheConfigurationIsRead) {
  Board board;
  set_up_standard_board(board);
  // Mode 6 starts no generator, so each call in the log comes from the driver's own reading.
  board.fs.add_file("vpq.txt", "6");
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_NORMAL);
  EXPECT_EQ(board.console.text, BANNER);
  // The line has no end, so the reader looks for more before it closes the file again.
  std::vector<Call> calls;
  for (const auto& record : board.fs.calls()) {
    calls.push_back(record.call);
  }
  EXPECT_EQ(calls,
            (std::vector<Call>{Call::open_read, Call::read, Call::seek, Call::read, Call::close}));
}

TEST(RunProgram, SingleLineConfigurationFailsInTheGenerator) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("vpq.txt", "3\r\n");
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_FAILED);
  EXPECT_EQ(board.fs.contents("cookie.asc"), "");
  EXPECT_NE(board.console.text.find("\nError 62 at pgm-ctr: "), std::string::npos);
}

TEST(RunProgram, FailureInTheThirdGeneratorStopsTheRun) {
  Board board;
  set_up_standard_board(board);
  // The banner generator copies lines until a separator, so it writes this one and then meets the
  // end of the file.
  board.fs.add_file("info.bbs", "no separator\r\n");
  board.fs.add_file("ren.asc", OLD_DISPLAY);
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_FAILED);
  // The two escape sequences take 5 and 4 bytes and the line end 2, which makes 11.
  EXPECT_EQ(board.fs.contents("cookie.ans").substr(0, 11), "\x1b[40m\x1b[2J\r\n");
  EXPECT_EQ(board.fs.contents("cookie.asc"), "Header\r\n-=-\r\nLine one\r\nLine two\r\n-=-\r\n");
  EXPECT_EQ(board.fs.contents("banner.txt"), "no separator\r\n");
  EXPECT_EQ(board.fs.contents("ren.asc"), OLD_DISPLAY);
  // Unchanged contents alone would not show that the last generator never opened its display.
  EXPECT_TRUE(board.fs.calls_on("ren.asc").empty());
}

}  // namespace
}  // namespace quorlith
