// The programs when memory runs out: each is run over a small board with the Nth
// allocation failing, for N = 1, 2, ... until a run makes fewer allocations than N. At every
// point the program reports error 7 (or copes and finishes), and the tools say they ran out
// of memory with exit status 2 (or finish); none may abort or die of a signal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "support/costly.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

// A run needs a few hundred allocations; far more means the shim is not counting.
[[maybe_unused]] constexpr int MOST_POINTS = 5000;

struct Subject {
  const char* binary;
  std::vector<std::string> arguments;
  std::string shortage;  // what the console shows when memory ran out
};

// Every pair of one of `firsts` and one of `seconds`.
template <typename First, std::size_t M, typename Second, std::size_t N>
[[maybe_unused]] std::vector<std::pair<const First*, const Second*>> pairs_of(
    const First (&firsts)[M], const Second (&seconds)[N]) {
  std::vector<std::pair<const First*, const Second*>> pairs;
  for (const First& first : firsts) {
    for (const Second& second : seconds) {
      pairs.emplace_back(&first, &second);
    }
  }
  return pairs;
}

[[maybe_unused]] void write_board(const testing::TemporaryDirectory& board) {
  board.write("vpq.txt", "1\r\nProverb of the day\r\n~~~~\r\n");
  board.write("fortunes.dat",
              "2\r\n*\r\n1 s\r\nHaste makes waste.\r\n*\r\n2 s\r\nLook before you leap.\r\n*\r\n");
  board.write("info.bbs", "The harbour board\r\n*\r\n");
  board.write("proverbs", "A stitch in time\n  saves nine.\n%\nMany hands make light work.\n%\n");
  board.write("proverbs.dat",
              std::string("\0\0\0\x02\0\0\0\x02\0\0\0\x20\0\0\0\x10\0\0\0\x00", 20));
}

TEST(AllocationFaults, EveryFailingAllocationEndsWithAReport) {
#ifndef QUORLITH_FAIL_MALLOC_SHIM
  GTEST_SKIP() << "the allocation-failure shim is built only for native POSIX builds";
#else
  QUORLITH_COSTLY_CASE();
  const Subject subjects[] = {
      {QUORLITH_BINARY, {}, "Error 7 at pgm-ctr: "},
      {QUORLITH_CHECK_BINARY, {}, "quorlith-check: out of memory; the check did not finish\n"},
      {QUORLITH_IMPORT_BINARY,
       {"--force", "proverbs", "-"},
       "quorlith-import: out of memory; nothing is written\n"},
      {QUORLITH_SHOW_BINARY,
       {"-", "proverbs"},
       "quorlith-show: out of memory; the show did not finish\n"},
  };
  const testing::TemporaryDirectory scratch("allocation");
  const testing::TemporaryDirectory board("allocation-board");
  const std::string report = scratch.path("report");
  for (const Subject& subject : subjects) {
    SCOPED_TRACE(subject.binary);
    int points = 0;
    for (int n = 1; n <= MOST_POINTS; ++n) {
      board.clear();
      write_board(board);
      std::filesystem::remove(report);
      testing::RunOptions options;
      options.input = "Still waters run deep.\n";
      options.environment = {{"LD_PRELOAD", QUORLITH_FAIL_MALLOC_SHIM},
                             {"QUORLITH_FAIL_ALLOCATION", std::to_string(n)},
                             {"QUORLITH_FAIL_REPORT", report}};
      std::vector<std::string> command{subject.binary};
      command.insert(command.end(), subject.arguments.begin(), subject.arguments.end());
      const testing::ProcessRun run =
          testing::run_process(board.path().string(), command, scratch.path("run"), options);
      const std::string reached = testing::read_file(report);
      // Only a process that ends by itself runs the shim's report at exit.
      ASSERT_TRUE(reached == "failed" || reached == "passed")
          << "allocation " << n << ": ended without exiting, status " << run.status << "\n"
          << run.err;
      ASSERT_NE(run.status, -1) << "allocation " << n;
      if (reached == "passed") {
        EXPECT_EQ(run.status, 0) << run.err;
        break;
      }
      ++points;
      if (run.status != 0) {
        EXPECT_NE(run.err.find(subject.shortage), std::string::npos)
            << "allocation " << n << ", status " << run.status << ":\n"
            << run.err;
        // The import leaves no file behind when it gives up.
        if (std::string(subject.binary) == QUORLITH_IMPORT_BINARY) {
          EXPECT_EQ(board.names(), (std::vector<std::string>{"fortunes.dat", "info.bbs", "proverbs",
                                                             "proverbs.dat", "vpq.txt"}))
              << "allocation " << n;
        }
      }
      if (std::string(subject.binary) != QUORLITH_BINARY && run.status != 0) {
        EXPECT_EQ(run.status, 2) << "allocation " << n << ":\n" << run.err;
      }
    }
    EXPECT_GT(points, 10) << "the shim failed too few allocations to mean anything";
    EXPECT_LT(points, MOST_POINTS);
  }
#endif
}

// The program and the check, on the example board and on a board whose lines are longer
// than a string holds without an allocation of its own, so that every copy of a line
// allocates: a copy that stood outside every handler would end the run with an abort instead
// of error 7, and the check with an abort instead of its word on the shortage.
TEST(AllocationFaults, ProgramAndCheckReportEveryShortageOnLongLines) {
#ifndef QUORLITH_FAIL_MALLOC_SHIM
  GTEST_SKIP() << "the allocation-failure shim is built only for native POSIX builds";
#else
  QUORLITH_COSTLY_CASE();
  const std::string line_of_200(200, 'w');
  const struct {
    const char* what;
    void (*write)(const testing::TemporaryDirectory& board, const std::string& long_text);
  } boards[] = {
      {"the example board",
       [](const testing::TemporaryDirectory& board, const std::string&) {
         for (const char* name : {"vpq.txt", "fortunes.dat", "info.bbs"}) {
           board.write(name, testing::read_file(std::string(QUORLITH_SOURCE_DIR) +
                                                "/examples/bbs/" + name));
         }
       }},
      {"a board of long lines",
       [](const testing::TemporaryDirectory& board, const std::string& long_text) {
         board.write("vpq.txt", "1\r\nHeader " + long_text + "\r\nFrame " + long_text + "\r\n");
         board.write("fortunes.dat",
                     "1\r\n*\r\nSkipped " + long_text + "\r\nFortune " + long_text + "\r\n*\r\n");
         board.write("info.bbs", "Template " + long_text + "\r\n*\r\n");
       }},
  };
  const testing::TemporaryDirectory scratch("allocation-long");
  const testing::TemporaryDirectory board("allocation-long-board");
  const std::string report = scratch.path("report");
  const Subject subjects[] = {
      {QUORLITH_BINARY, {}, "Error 7 at pgm-ctr: "},
      {QUORLITH_CHECK_BINARY, {}, "quorlith-check: out of memory; the check did not finish\n"},
  };
  for (const auto& [subject, b] : pairs_of(subjects, boards)) {
    SCOPED_TRACE(std::string(subject->binary) + " on " + b->what);
    int points = 0;
    for (int n = 1; n <= MOST_POINTS; ++n) {
      board.clear();
      b->write(board, line_of_200);
      std::filesystem::remove(report);
      testing::RunOptions options;
      options.environment = {{"LD_PRELOAD", QUORLITH_FAIL_MALLOC_SHIM},
                             {"QUORLITH_FAIL_ALLOCATION", std::to_string(n)},
                             {"QUORLITH_FAIL_REPORT", report}};
      const testing::ProcessRun run = testing::run_process(board.path().string(), {subject->binary},
                                                           scratch.path("run"), options);
      const std::string reached = testing::read_file(report);
      ASSERT_TRUE(reached == "failed" || reached == "passed")
          << "allocation " << n << ": ended without exiting, status " << run.status << "\n"
          << run.err;
      if (reached == "passed") {
        EXPECT_EQ(run.status, 0) << run.err;
        break;
      }
      ++points;
      if (run.status != 0) {
        EXPECT_NE(run.err.find(subject->shortage), std::string::npos)
            << "allocation " << n << ", status " << run.status << ":\n"
            << run.err;
        if (std::string(subject->binary) != QUORLITH_BINARY) {
          EXPECT_EQ(run.status, 2) << "allocation " << n << ":\n" << run.err;
        }
      }
    }
    EXPECT_GT(points, 10) << "the shim failed too few allocations to mean anything";
    EXPECT_LT(points, MOST_POINTS);
  }
#endif
}

// The import alone, on a small collection and on one whose lines, and the name that labels
// its entries, are longer than a string holds without an allocation of its own: at every
// shortage it says so with status 2 and leaves only the files it was given.
TEST(AllocationFaults, ImportReportsEveryShortageOnLongLines) {
#ifndef QUORLITH_FAIL_MALLOC_SHIM
  GTEST_SKIP() << "the allocation-failure shim is built only for native POSIX builds";
#else
  QUORLITH_COSTLY_CASE();
  const std::string long_text(200, 'w');
  const struct {
    const char* what;
    std::string name;
    std::string collection;
  } collections[] = {
      {"a small collection", "proverbs", "Fortune favours the bold.\n%\nWaste not, want not.\n"},
      {"a collection of long lines", "proverbs-of-the-harbour-and-the-market-" + long_text,
       "Tide " + long_text + "\n%\nTime " + long_text + "\n\tand tide " + long_text + "\n%\n"},
  };
  const testing::TemporaryDirectory scratch("allocation-import");
  const testing::TemporaryDirectory board("allocation-import-board");
  const std::string report = scratch.path("report");
  for (const auto& c : collections) {
    SCOPED_TRACE(c.what);
    int points = 0;
    for (int n = 1; n <= MOST_POINTS; ++n) {
      board.clear();
      board.write(c.name, c.collection);
      board.write("fortunes.dat", "earlier\r\n");
      std::filesystem::remove(report);
      testing::RunOptions options;
      options.input = "Still waters " + long_text + "\n";
      options.environment = {{"LD_PRELOAD", QUORLITH_FAIL_MALLOC_SHIM},
                             {"QUORLITH_FAIL_ALLOCATION", std::to_string(n)},
                             {"QUORLITH_FAIL_REPORT", report}};
      const testing::ProcessRun run =
          testing::run_process(board.path().string(),
                               {QUORLITH_IMPORT_BINARY, "--force", "--width", "32750", c.name, "-"},
                               scratch.path("run"), options);
      const std::string reached = testing::read_file(report);
      ASSERT_TRUE(reached == "failed" || reached == "passed")
          << "allocation " << n << ": ended without exiting, status " << run.status << "\n"
          << run.err;
      if (reached == "passed") {
        EXPECT_EQ(run.status, 0) << run.err;
        break;
      }
      ++points;
      if (run.status != 0) {
        EXPECT_EQ(run.status, 2) << "allocation " << n << ":\n" << run.err;
        EXPECT_NE(run.err.find("quorlith-import: out of memory; nothing is written\n"),
                  std::string::npos)
            << "allocation " << n << ":\n"
            << run.err;
        EXPECT_EQ(board.names(), (std::vector<std::string>{"fortunes.dat", c.name}))
            << "allocation " << n;
        EXPECT_EQ(testing::read_file(board.path("fortunes.dat")), "earlier\r\n")
            << "allocation " << n;
      }
    }
    EXPECT_GT(points, 10) << "the shim failed too few allocations to mean anything";
    EXPECT_LT(points, MOST_POINTS);
  }
#endif
}

}  // namespace
}  // namespace quorlith
