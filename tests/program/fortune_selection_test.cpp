/*
 * Checks the two steps that pick a fortune: draw_fortune turns the count line and the clock's tick
 * into an entry number, and copy_fortune searches the file for an entry and hands its lines to a
 * callback. Each test puts its own fortunes.dat on a Board and calls the step inside board.run,
 * which returns the error number the run ended with, or 0. The steps are tested apart, so the copy
 * tests name their entry themselves and their files start after the count line.
 */
#include "program/fortune_selection.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

using testing::TEST_HERE;

using testing::Board;

// Holds the lines next to the error because a failing run can hand over lines first: an entry that
// is not closed gives "A" and "B" and then 62.
struct CopyOutcome {
  std::vector<std::string> lines;
  std::uint32_t error;
};

// Runs copy_fortune over `content`, which stands where the count line has been read.
CopyOutcome copy_from(const std::string& content, float entry) {
  Board board;
  board.fs.add_file("fortunes.dat", content);
  CopyOutcome outcome{{}, 0};
  outcome.error = board.run([&](Runtime& runtime) {
    TextReader& fortunes = runtime.files.open_input(1, "fortunes.dat", TEST_HERE);
    // The callback copies each view into a string of its own and reaches outcome by reference, so
    // what it collected outlives an error.
    copy_fortune(fortunes, single_of(entry), Stage::plain,
                 [&outcome](std::string_view line) { outcome.lines.emplace_back(line); });
  });
  return outcome;
}

// The search compares its count of separators with the entry after each line, and the line after
// the match is dropped, even a separator. In "*", "*", "A", "B", "*", entry 1 matches at the first
// line, drops the second and copies A and B; entry 2 matches at the second, drops A and copies B.
// Entry 0 matches at once unless the first line is a separator.
TEST(CopyFortune, FindsTheEntryAndStopsAtItsSeparator) {
  const struct {
    const char* what;
    std::string content;
    // The count takes whole values from 0 up, so -1, 1.5 and NaN equal none of them and the search
    // runs into the end of the file.
    float entry;
    std::uint32_t error;
    std::vector<std::string> lines;
  } cases[] = {
      {"first entry", "*\r\n#1\r\nA\r\nB\r\n*\r\n#2\r\nC\r\n*\r\n", 1, 0, {"A", "B"}},
      {"second entry", "*\r\n#1\r\nA\r\nB\r\n*\r\n#2\r\nC\r\n*\r\n", 2, 0, {"C"}},
      {"skipped separator, R 1", "*\r\n*\r\nA\r\nB\r\n*\r\n", 1, 0, {"A", "B"}},
      {"skipped separator, R 2", "*\r\n*\r\nA\r\nB\r\n*\r\n", 2, 0, {"B"}},
      {"near separators are text", "*\r\n#1\r\n* \r\n *\r\n**\r\n*\r\n", 1, 0, {"* ", " *", "**"}},
      {"empty entry", "*\r\n#1\r\n*\r\n", 1, 0, {}},
      {"empty lines are text", "*\r\n#1\r\n\r\nA\r\n\r\n*\r\n", 1, 0, {"", "A", ""}},
      {"lines before the first separator", "pre\r\n*\r\n#1\r\nA\r\n*\r\n", 1, 0, {"A"}},
      {"last separator without line end", "*\r\n#1\r\nA\r\n*", 1, 0, {"A"}},
      {"R 0, line 2 not a separator", "L2\r\nL3\r\nL4\r\n*\r\nL6\r\n", 0, 0, {"L4"}},
      {"R 0, line 2 a separator", "*\r\n#1\r\nA\r\n*\r\n", 0, 62, {}},
      {"R -0 is R 0", "L2\r\nL3\r\nL4\r\n*\r\nL6\r\n", -0.0F, 0, {"L4"}},
      {"negative R", "*\r\n#1\r\nA\r\n*\r\n", -1, 62, {}},
      {"a fraction is never reached", "*\r\n#1\r\nA\r\n*\r\n#2\r\nB\r\n*\r\n", 1.5F, 62, {}},
      {"NaN is never reached",
       "*\r\n#1\r\nA\r\n*\r\n",
       std::numeric_limits<float>::quiet_NaN(),
       62,
       {}},
      {"count beyond the entries", "*\r\n#1\r\nA\r\n*\r\n", 2, 62, {}},
      {"ends at the chosen separator", "*\r\n#1\r\nA\r\n*", 2, 62, {}},
      {"entry not closed", "*\r\n#1\r\nA\r\nB", 1, 62, {"A", "B"}},
      {"end-of-text hides the rest", "*\r\n#1\r\nA\x1a\r\n*\r\n", 1, 62, {"A"}},
  };
  for (const auto& c : cases) {
    const CopyOutcome outcome = copy_from(c.content, c.entry);
    EXPECT_EQ(outcome.lines, c.lines) << c.what;
    EXPECT_EQ(outcome.error, c.error) << c.what;
  }
}

TEST(CopyFortune, HandsEachLineOverBeforeReadingTheNext) {
  Board board;
  // The first text line ends with the first block; "B" needs the second.
  board.fs.add_file("fortunes.dat", "*\r\n#1\r\n" + std::string(119, 'a') + "\r\nB\r\n*\r\n");
  // The first text line ends at byte 3 + 4 + 119 + 2 = 128. Reading ahead before the callback
  // would make the first number 2.
  std::vector<std::size_t> reads_seen;
  board.run([&](Runtime& runtime) {
    TextReader& fortunes = runtime.files.open_input(1, "fortunes.dat", TEST_HERE);
    copy_fortune(fortunes, single_of_whole(1), Stage::plain, [&](std::string_view) {
      std::size_t reads = 0;
      for (const auto& record : board.fs.calls()) {
        reads += record.call == testing::Call::read ? 1 : 0;
      }
      reads_seen.push_back(reads);
    });
  });
  EXPECT_EQ(reads_seen, (std::vector<std::size_t>{1, 2}));
}

TEST(DrawFortune, ReadsTheCountLineAndDraws) {
  const struct {
    std::string file;
    std::uint32_t tick;
    // The drawn rows fit floor(r * count) + 1: 0.516 * 3 is 1.548, which gives 2. A count without
    // digits is 0 and gives 1, and a small negative product floors to -1 and gives 0.
    float entry;
    std::uint32_t error;
  } cases[] = {
      {"10\r\n", 1000, 9, 0},
      {"100\r\n", 1000, 83, 0},
      {"3 fortunes follow\r\n", 18, 2, 0},  // r = 0.516...
      {"2.5\r\n", 1000, 3, 0},
      {"-5\r\n", 1573039, 0, 0},
      {"\r\n", 1000, 1, 0},
      {"*\r\n", 1000, 1, 0},
      {"many\r\n", 1000, 1, 0},
      {"40\r\n", 0, 1, 0},
      {"1e39\r\n", 1000, 0, 6},
      {"", 1000, 0, 62},
  };
  for (const auto& c : cases) {
    Board board(c.tick);
    board.fs.add_file("fortunes.dat", c.file);
    float entry = 0;
    const std::uint32_t error = board.run([&](Runtime& runtime) {
      entry = host_float(draw_fortune(
          runtime, runtime.files.open_input(1, "fortunes.dat", TEST_HERE), Stage::plain));
    });
    EXPECT_EQ(error, c.error) << c.file;
    // After an error the assignment in the callback has not happened, so there is no drawn entry
    // to compare.
    if (c.error == 0) {
      EXPECT_EQ(entry, c.entry) << c.file;
    }
  }
}

}  // namespace
}  // namespace quorlith
