#include "program/locations.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "program/ansi_cookie.h"
#include "program/banner.h"
#include "program/pipe_cookie.h"
#include "program/plain_cookie.h"
#include "program/run_program.h"
#include "runtime/runtime.h"
#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith {
namespace {

using testing::Call;
using testing::Fault;
using testing::MemoryFileSystem;

TEST(Locations, AreFixedNumbersAboveZeroThatNoTwoPlacesShare) {
  std::set<std::uint32_t> seen;
  for (const Place& place : all_places()) {
    EXPECT_GT(place.number, 100u);
    EXPECT_TRUE(seen.insert(place.number).second) << place.number << " is used twice";
    // The lookup finds each place with its own file and step, not a neighbour's.
    const Place* found = find_place(place.number);
    ASSERT_NE(found, nullptr) << place.number;
    EXPECT_EQ(found->number, place.number);
    EXPECT_EQ(found->file, place.file) << place.number;
    EXPECT_EQ(found->step, place.step) << place.number;
    // A number is taken apart into the stage and the step it was made of.
    const Location where{place.number};
    EXPECT_EQ(where.step(), static_cast<std::uint32_t>(place.step->step)) << place.number;
    EXPECT_EQ(at(static_cast<Stage>(where.stage()), place.step->step).number, place.number);
    EXPECT_FALSE(place.file.empty()) << place.number;
  }
  // The driver's four places, and every generator's own steps.
  EXPECT_EQ(seen.size(), 4u + 19 * 4 + 4 + 1 + 2);
  EXPECT_EQ(find_place(99), nullptr);
  EXPECT_EQ(find_place(209), nullptr);  // only the banner reads a template
  EXPECT_EQ(find_place(0), nullptr);
}

TEST(Locations, NameTheDisplayFileOfTheirStage) {
  EXPECT_EQ(find_place(at(Stage::ansi, Step::open_display).number)->file, "cookie.ans");
  EXPECT_EQ(find_place(at(Stage::plain, Step::write_entry_line).number)->file, "cookie.asc");
  EXPECT_EQ(find_place(at(Stage::banner, Step::read_template_line).number)->file, "info.bbs");
  EXPECT_EQ(find_place(at(Stage::pipe, Step::scan_for_entry).number)->file, "fortunes.dat");
  EXPECT_EQ(find_place(at(Stage::configuration, Step::read_run_mode).number)->file, "vpq.txt");
  EXPECT_EQ(at(Stage::pipe, Step::write_closing_code).number, 521u);
}

// The numbers that no place gives: DOS conditions the hosts never report, and the file
// table's refusals, which the program's own file numbers and names never meet.
TEST(Locations, LeaveOutOnlyWhatNoRunMeets) {
  ErrorSet raised;
  for (const StepInfo& step : STEPS) {
    raised = raised | step.errors;
  }
  const ErrorSet never = {ERROR_OUT_OF_PAPER,      ERROR_BAD_FILE_NUMBER, ERROR_BAD_FILE_MODE,
                          ERROR_FILE_ALREADY_OPEN, ERROR_BAD_FILE_NAME,   ERROR_NOT_SAME_DISK,
                          ERROR_MEMORY_DAMAGED};
  for (const std::uint32_t number : ERROR_NUMBERS) {
    EXPECT_NE(raised.has(number), never.has(number)) << number;
  }
}

// ---- What runs end with, against the table ----------------------------------------------

// The DOS codes a host's file call can fail with: every code the code table tells apart, and
// one beyond it, except those of DOS's memory blocks (7, 9, 10), its reserved code (14), drive
// letters and units (15, 20), moves across devices (17) and printers (28).
std::vector<int> host_failure_codes() {
  std::vector<int> codes = {FAILED_WITHOUT_CODE, HIGHEST_TOLD_CODE + 1};
  for (int code = 1; code <= HIGHEST_TOLD_CODE; ++code) {
    if (std::set<int>{7, 9, 10, 14, 15, 17, 20, 28}.count(code) == 0) {
      codes.push_back(code);
    }
  }
  return codes;
}

using Files = std::map<std::string, std::string>;
using Body = std::function<void(Runtime&)>;
// Each place a run ended at, with the errors it ended with there.
using Ends = std::map<std::uint32_t, std::set<std::uint32_t>>;

// A board whose every line but the separators is long enough to span two read blocks, so
// that each step's read asks the file system for a block; the line before the fortune file's
// first separator is read by the search for the drawn entry.
Files good_board() {
  const std::string pad(READ_BLOCK_SIZE + 72, ' ');
  const auto padded = [&pad](const std::string& line) { return line + pad + "."; };
  return {{"vpq.txt", testing::dos_lines({"1" + pad, padded("Header"), padded("-=-")})},
          {"fortunes.dat", testing::dos_lines({"1" + pad, padded("Preamble"), "*",
                                               padded("Skipped"), padded("Line one"), "*"})},
          {"info.bbs", testing::dos_lines({padded("Welcome"), "*"})}};
}

// Runs `body` on `files`, with `faults` armed, and adds where it ended to `ends`. Returns
// the calls the file system was asked.
std::vector<testing::CallRecord> run_on(Ends& ends, const Files& files, const Body& body,
                                        const std::vector<Fault>& faults = {}) {
  MemoryFileSystem fs;
  for (const auto& [name, bytes] : files) {
    fs.add_file(name, bytes);
  }
  for (const Fault& fault : faults) {
    fs.fail(fault);
  }
  testing::StringConsole console;
  testing::FixedClock clock;
  FileTable table(fs);
  Runtime runtime{table, console, clock};
  try {
    body(runtime);
  } catch (const RunTimeError& error) {
    ends[error.location].insert(error.number);
  }
  table.close_all_files();
  return fs.calls();
}

std::vector<Body> every_stage() {
  std::vector<Body> bodies = {[](Runtime& runtime) { run_program(runtime); }};
  // A generator alone meets what the driver's read of "vpq.txt" would have met first, as it
  // does when the file changes between the two.
  for (void (*generator)(Runtime&) :
       {write_ansi_cookie, write_plain_cookie, write_banner, write_pipe_cookie}) {
    bodies.emplace_back(generator);
  }
  return bodies;
}

// Each input file cut short before each of its lines, each line made too long, and each number
// made too large.
std::vector<Files> damaged_boards() {
  std::vector<Files> boards;
  for (const auto& [name, bytes] : good_board()) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size(); at = bytes.find('\n', at) + 1) {
      lines.push_back(bytes.substr(at, bytes.find('\r', at) - at));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Files cut = good_board();
      cut[name] = testing::dos_lines({lines.begin(), lines.begin() + static_cast<long>(i)});
      boards.push_back(cut);
      std::vector<std::string> changed = lines;
      changed[i] = std::string(MAX_LINE_LENGTH + 1, 'x');
      Files long_line = good_board();
      long_line[name] = testing::dos_lines(changed);
      boards.push_back(long_line);
    }
    if (name != BANNER_TEMPLATE_FILE) {
      lines[0] = "1e39";
      Files overflow = good_board();
      overflow[name] = testing::dos_lines(lines);
      boards.push_back(overflow);
    }
  }
  return boards;
}

// Every end a run can come to, fault by fault and board by board, is an error the table gives
// its place; and every error the table gives a place is one that some run ends with there.
TEST(Locations, GiveEveryErrorARunEndsWithAtEachPlaceAndNoOther) {
  Ends ends;
  for (const Files& board : damaged_boards()) {
    for (const Body& body : every_stage()) {
      run_on(ends, board, body);
    }
  }
  const Body whole_run = every_stage().front();
  Ends good;
  const std::vector<testing::CallRecord> calls = run_on(good, good_board(), whole_run);
  ASSERT_TRUE(good.empty()) << "the good board's run fails at " << good.begin()->first;
  std::map<Call, int> made;
  for (const testing::CallRecord& call : calls) {
    ++made[call.call];
  }
  for (const auto& [call, count] : made) {
    for (int nth = 1; nth <= count; ++nth) {
      std::vector<int> codes = host_failure_codes();
      if (call == Call::open_read || call == Call::open_write || call == Call::create) {
        // The open of a board file also refuses another account's link and a name that is
        // a device, a FIFO or a socket.
        codes.insert(codes.end(), {CODE_LINK_REFUSED, CODE_NOT_A_FILE});
      }
      for (const int code : codes) {
        run_on(ends, good_board(), whole_run, {Fault(call, nth, code)});
      }
      if (call == Call::write) {
        run_on(ends, good_board(), whole_run, {Fault(call, nth, 0, false, 1)});
      }
    }
  }
  for (const Place& place : all_places()) {
    const std::vector<std::uint32_t> expected = place.step->errors.numbers();
    const std::set<std::uint32_t>& seen = ends[place.number];
    EXPECT_EQ(std::vector<std::uint32_t>(seen.begin(), seen.end()), expected)
        << "at " << place.number << " (step " << static_cast<std::uint32_t>(place.step->step)
        << ")";
  }
  for (const auto& [number, errors] : ends) {
    EXPECT_NE(find_place(number), nullptr) << "a run ended at " << number;
  }
}

}  // namespace
}  // namespace quorlith
