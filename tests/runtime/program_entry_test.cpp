/*
 * Runs run_program through program_entry on a simulated Board and checks what a failed run leaves
 * behind: the exit code, the report at the end of the console and the state of the files. Each
 * Board serves one run, and reported_location picks the location out of its console text so that
 * separate runs can be compared.
 */
#include "runtime/program_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "program/run_program.h"
#include "support/board.h"

namespace quorlith {
namespace {

using testing::Board;
using testing::Call;
using testing::dos_lines;
using testing::Fault;

// The location that a report names, or 0 when the console holds no report.
std::uint32_t reported_location(const std::string& console, std::uint32_t number) {
  const std::string lead = "\nError " + std::to_string(number) + " at pgm-ctr: ";
  const auto at = console.rfind(lead);
  if (at == std::string::npos) {
    return 0;
  }
  // Takes everything up to the end of the console, so any output after the number, even a newline,
  // fails the digit check.
  const std::string digits = console.substr(at + lead.size());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << console;
  return static_cast<std::uint32_t>(std::stoul(digits));
}

TEST(ProgramEntry, ReportFollowsTheBannerAfterAnEmptyRow) {
  Board board;
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_FAILED);
  const std::string& text = board.console.text;
  const auto report = text.find("\n\nError 53 at pgm-ctr: ");
  ASSERT_NE(report, std::string::npos) << text;
  // The count stops before the matched pair: six newlines come first, then one that ends the
  // banner's last row and one that makes the empty row.
  EXPECT_EQ(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(report), '\n'), 6);
  EXPECT_NE(text.back(), '\n');
  EXPECT_GT(reported_location(text, 53), 0u);
}

TEST(ProgramEntry, DifferentPlacesReportDifferentLocations) {
  Board missing;
  program_entry(missing.runtime, run_program);
  Board overflow;
  // 1e39 is above the largest single, about 3.4e38, so storing it raises error 6.
  overflow.fs.add_file("vpq.txt", "1e39\r\n");
  program_entry(overflow.runtime, run_program);
  Board empty;
  empty.fs.add_file("vpq.txt", "");
  program_entry(empty.runtime, run_program);

  const std::uint32_t open = reported_location(missing.console.text, 53);
  const std::uint32_t store = reported_location(overflow.console.text, 6);
  const std::uint32_t read = reported_location(empty.console.text, 62);
  EXPECT_GT(open, 0u);
  EXPECT_GT(store, 0u);
  EXPECT_GT(read, 0u);
  EXPECT_NE(open, store);
  EXPECT_NE(open, read);
  EXPECT_NE(store, read);

  // The same place gives the same number on another run.
  Board again;
  program_entry(again.runtime, run_program);
  EXPECT_EQ(reported_location(again.console.text, 53), open);
}

TEST(ProgramEntry, EndClosesEveryFileStillOpen) {
  Board board;
  set_up_standard_board(board);
  // The input runs out after two lines, so the run ends with error 62 while files are still open.
  board.fs.add_file("vpq.txt", dos_lines({"3", "Header"}));
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_FAILED);
  EXPECT_EQ(board.fs.open_handles(), 0u);
  EXPECT_EQ(board.fs.contents("cookie.asc"), "Header\r\n");
}

TEST(ProgramEntry, FailingCloseAtTheEndStopsClosingUnreported) {
  Board board;
  set_up_standard_board(board);
  board.fs.add_file("vpq.txt", dos_lines({"3", "Header"}));
  // Close 1 is the configuration file after the run mode; close 2 the first at the end.
  board.fs.fail(Fault{Call::close, 2, 6});
  EXPECT_EQ(program_entry(board.runtime, run_program), EXIT_FAILED);
  EXPECT_EQ(board.fs.open_handles(), 2u);  // left for the operating system
  EXPECT_GT(reported_location(board.console.text, 62), 0u);
  // A close that fails with code 6 maps to error 51; the console must show only the 62 that ended
  // the run.
  EXPECT_EQ(board.console.text.find("Error 51"), std::string::npos);
  EXPECT_EQ(board.fs.contents("cookie.asc"), "Header\r\n");
}

}  // namespace
}  // namespace quorlith
