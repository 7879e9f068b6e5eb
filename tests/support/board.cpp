/*
 * Builds in-memory boards for generator tests, runs a generator on them and turns the error it
 * raises into a number that a test can compare. A failure case goes through the standard files,
 * then its own change, then the run, and only then are the display file and the open handles
 * checked.
 */
#include "support/board.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "runtime/run_time_error.h"

namespace quorlith::testing {

std::uint32_t Board::run(const std::function<void(Runtime&)>& step) {
  std::uint32_t number = 0;
  try {
    step(runtime);
  } catch (const RunTimeError& error) {
    number = error.number;
  }
  // Runs after a normal end and after a RunTimeError alike; the check for open handles in
  // expect_failures relies on it.
  files.close_all_files();
  return number;
}

std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

// The count is written as given and not compared with the entries, so a test can make the two
// disagree.
std::string fortune_file(const std::string& count,
                         const std::vector<std::vector<std::string>>& entries) {
  std::vector<std::string> lines = {count};
  int number = 0;
  for (const auto& entry : entries) {
    lines.push_back("*");
    lines.push_back("#" + std::to_string(++number));
    lines.insert(lines.end(), entry.begin(), entry.end());
  }
  lines.push_back("*");
  return dos_lines(lines);
}

void set_up_standard_board(Board& board) {
  board.fs.add_file("vpq.txt", dos_lines({"1", "Header", "-=-"}));
  board.fs.add_file("fortunes.dat",
                    fortune_file("2", {{"Line one", "Line two"}, {"Second fortune"}}));
  board.fs.add_file("info.bbs", dos_lines({"Welcome", "", "*", "never shown"}));
  for (const DisplayFile& display : DISPLAY_FILES) {
    board.fs.add_file(std::string(display.name), OLD_DISPLAY);
  }
}

void expect_failures(void (*generator)(Runtime&), const std::string& display_file,
                     const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    // Each case gets a new board, so one case's changes cannot reach the next.
    Board board;
    set_up_standard_board(board);
    c.arrange(board);
    EXPECT_EQ(board.run(generator), c.error) << c.what;
    EXPECT_EQ(board.fs.contents(display_file), c.display) << c.what;
    EXPECT_EQ(board.fs.open_handles(), 0u) << c.what;
  }
}

std::uint32_t error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

}  // namespace quorlith::testing
