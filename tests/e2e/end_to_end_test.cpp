// The built program, run as a bulletin board runs it: in a directory of its own, with its
// console on standard error, comparing every file it writes byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

const std::string BANNER =
    "Quorlith version 1.0\n"
    "Nimbrel software release #1\n"
    "(C) 1994 Nimbrel Software. All rights reserved.\n"
    "For support, contact Orrin Vale\n"
    "by e-mail at orrin.vale@nimbrel.example\n"
    "         &                   \n"
    "Nimbrel Support BBS, (555) 014-2296\n";
const std::string CONFIGURATION_MESSAGE = "error in con.fig file\n";

const std::string HEADER = "Fortune of the day";
const std::string FRAME = "-=-=-=-=-";
std::string configuration(const std::string& run_mode) {
  return run_mode + "\r\n" + HEADER + "\r\n" + FRAME + "\r\n";
}

// A count of 1 makes every draw give entry 1. Its text has an empty line and a line that
// only starts like a separator; the skipped line and entry 2 must never show.
const std::string ONE_FORTUNE =
    "1\r\n"
    "*\r\n"
    "#1\r\n"
    "Look before you leap.\r\n"
    "\r\n"
    "* \r\n"
    "*\r\n"
    "#2\r\n"
    "Never shown.\r\n"
    "*\r\n";
const std::string BANNER_TEMPLATE =
    "Welcome to the test board\r\n"
    "\r\n"
    "*\r\n"
    "Not part of the banner.\r\n";

const std::string ANSI_COOKIE =
    "\x1b[40m\x1b[2J\r\n"
    "\x1b[1;33mFortune of the day\r\n"
    "\x1b[0;34m-=-=-=-=-\r\n"
    "\x1b[0;1mLook before you leap.\r\n"
    "\x1b[0;1m\r\n"
    "\x1b[0;1m* \r\n"
    "\x1b[0;34m-=-=-=-=-\r\n";
const std::string PLAIN_COOKIE =
    "Fortune of the day\r\n"
    "-=-=-=-=-\r\n"
    "Look before you leap.\r\n"
    "\r\n"
    "* \r\n"
    "-=-=-=-=-\r\n";
const std::string BANNER_FILE =
    "Welcome to the test board\r\n"
    "\r\n"
    "Fortune of the day\r\n"
    "-=-=-=-=-\r\n"
    "Look before you leap.\r\n"
    "\r\n"
    "* \r\n"
    "-=-=-=-=-\r\n";
const std::string PIPE_COOKIE =
    "%CL\r\n"
    "|14Fortune of the day\r\n"
    "|01-=-=-=-=-\r\n"
    "|15Look before you leap.\r\n"
    "|15\r\n"
    "|15* \r\n"
    "|01-=-=-=-=-\r\n"
    "%PA\r\n";

const std::map<std::string, std::string> DISPLAY_FILES = {
    {"cookie.ans", ANSI_COOKIE},
    {"cookie.asc", PLAIN_COOKIE},
    {"banner.txt", BANNER_FILE},
    {"ren.asc", PIPE_COOKIE},
};
const std::set<std::string> INPUT_FILES = {"vpq.txt", "fortunes.dat", "info.bbs"};

using Outcome = testing::ProcessRun;
using testing::read_file;
using testing::RunOptions;

// The error report after the banner: an empty row, "Error <number> at pgm-ctr: <location>",
// and no line break. Returns the location, or 0 when `err` is not such a report.
unsigned long report_location(const std::string& err, int number) {
  const std::string prefix = BANNER + "\nError " + std::to_string(number) + " at pgm-ctr: ";
  if (err.rfind(prefix, 0) != 0) {
    return 0;
  }
  const std::string digits = err.substr(prefix.size());
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  return std::stoul(digits);
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(board_); }

  // An empty board again, for the next case of a table.
  void reset() const {
    std::filesystem::remove_all(board_);
    std::filesystem::create_directory(board_);
  }

  void write(const std::string& name, const std::string& bytes) const {
    testing::write_file(board_ + "/" + name, bytes);
  }
  std::optional<std::string> read(const std::string& name) const {
    if (!std::filesystem::exists(board_ + "/" + name)) {
      return std::nullopt;
    }
    return read_file(board_ + "/" + name);
  }
  std::set<std::string> files() const {
    const std::vector<std::string> names = testing::file_names(board_);
    return std::set<std::string>(names.begin(), names.end());
  }
  void set_up_board(const std::string& run_mode) const {
    write("vpq.txt", configuration(run_mode));
    write("fortunes.dat", ONE_FORTUNE);
    write("info.bbs", BANNER_TEMPLATE);
  }

  // Runs the program with the board as current directory and no input, and checks that
  // nothing reached standard output.
  Outcome run(const RunOptions& options = {}) const {
    Outcome outcome = testing::run_process(board_, {QUORLITH_BINARY}, root_.path("std"), options);
    EXPECT_EQ(outcome.out, "") << "the program writes nothing to standard output";
    return outcome;
  }

  testing::TemporaryDirectory root_{"e2e"};
  std::string board_ = root_.path("bbs");
};

TEST_F(EndToEnd, EachRunModeWritesItsFilesAndNoOthers) {
  const struct {
    const char* run_mode;
    std::vector<std::string> written;
  } cases[] = {
      {"1", {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"}},
      {"2", {"cookie.ans"}},
      {"3", {"cookie.asc"}},
      {"4", {"banner.txt"}},
      {"5", {"ren.asc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("run mode ") + c.run_mode);
    reset();
    set_up_board(c.run_mode);
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, BANNER);
    std::set<std::string> expected_files = INPUT_FILES;
    for (const std::string& name : c.written) {
      EXPECT_EQ(read(name), DISPLAY_FILES.at(name)) << name;
      expected_files.insert(name);
    }
#ifndef _WIN32
    // The screens' lock file, which holds nothing; Windows runs take turns without one.
    EXPECT_EQ(read("quorlith.lck"), "");
    expected_files.insert("quorlith.lck");
#endif
    EXPECT_EQ(files(), expected_files);
  }
}

TEST_F(EndToEnd, RunModeOutsideOneToSixShowsTheConfigurationMessage) {
  for (const char* run_mode : {"7", "0", "-1", "", "two"}) {
    SCOPED_TRACE(std::string("run mode line \"") + run_mode + "\"");
    reset();
    set_up_board(run_mode);
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, BANNER + CONFIGURATION_MESSAGE);
    EXPECT_EQ(files(), INPUT_FILES);
  }
}

TEST_F(EndToEnd, RunModeSixOrNotWholeWritesNothing) {
  for (const char* run_mode : {"6", "2.5"}) {
    SCOPED_TRACE(std::string("run mode ") + run_mode);
    reset();
    set_up_board(run_mode);
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, BANNER);
    EXPECT_EQ(files(), INPUT_FILES);
  }
}

TEST_F(EndToEnd, ConfigurationFailuresEndWithTheErrorReport) {
  const struct {
    const char* what;
    std::optional<std::string> configuration;
    int error;
  } cases[] = {
      {"no vpq.txt", std::nullopt, 53},
      {"empty vpq.txt", "", 62},
      {"run mode beyond the single range", "1e39\r\nHeader\r\nFrame\r\n", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    write("fortunes.dat", ONE_FORTUNE);
    write("info.bbs", BANNER_TEMPLATE);
    if (c.configuration) {
      write("vpq.txt", *c.configuration);
    }
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_GT(report_location(outcome.err, c.error), 0u) << outcome.err;
    std::set<std::string> expected_files = {"fortunes.dat", "info.bbs"};
    if (c.configuration) {
      expected_files.insert("vpq.txt");
    }
    EXPECT_EQ(files(), expected_files);
  }
}

TEST_F(EndToEnd, ReportLocationIsFixedForEachPlace) {
  const unsigned long missing = report_location(run().err, 53);
  EXPECT_EQ(report_location(run().err, 53), missing);
  write("vpq.txt", "");
  const unsigned long empty = report_location(run().err, 62);
  EXPECT_GT(missing, 0u);
  EXPECT_GT(empty, 0u);
  EXPECT_NE(missing, empty) << "the open and the read are different places";
}

TEST_F(EndToEnd, FailingThirdGeneratorKeepsTheEarlierFiles) {
  set_up_board("1");
  std::filesystem::remove(board_ + "/info.bbs");
  const Outcome outcome = run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_GT(report_location(outcome.err, 53), 0u) << outcome.err;
  EXPECT_EQ(read("cookie.ans"), ANSI_COOKIE);
  EXPECT_EQ(read("cookie.asc"), PLAIN_COOKIE);
  // The banner's output file is opened before its template, so it is left empty.
  EXPECT_EQ(read("banner.txt"), "");
  EXPECT_FALSE(read("ren.asc").has_value()) << "the fourth generator never ran";
}

// 2026-12-22 00:00:54.95 UTC is tick 1000 of the day; from there a count of 10 draws entry
// 9 and a count of 100 draws entry 83.
TEST_F(EndToEnd, PinnedClockPicksTheSameEntryEveryTime) {
#ifdef _WIN32
  GTEST_SKIP() << "faketime pins a POSIX process's clock; a Windows build's clock is pinned "
                  "from the host side, around the whole emulator";
#endif
  if (testing::find_program("faketime").empty()) {
    GTEST_SKIP() << "faketime is not on PATH";
  }
  // The clock is pinned by a preloaded library, which a sanitizer build must let in ahead
  // of its own runtime.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  RunOptions pinned;
  pinned.environment = {
      {"TZ", "UTC"},
      {"ASAN_OPTIONS", (asan_options != nullptr ? std::string(asan_options) + ":" : "") +
                           "verify_asan_link_order=0"}};
  pinned.launcher = {"faketime", "-f", "2026-12-22 00:00:54.95"};
  const struct {
    int count;
    int entry;
  } cases[] = {{10, 9}, {100, 83}};
  for (const auto& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    std::string fortunes = std::to_string(c.count) + "\r\n";
    for (int i = 1; i <= c.count; ++i) {
      fortunes += "*\r\n#" + std::to_string(i) + "\r\nFortune " + std::to_string(i) + "\r\n";
    }
    write("fortunes.dat", fortunes + "*\r\n");
    write("vpq.txt", configuration("3"));
    const Outcome outcome = run(pinned);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, BANNER);
    const std::string entry = "Fortune " + std::to_string(c.entry);
    EXPECT_EQ(read("cookie.asc"), testing::dos_lines({HEADER, FRAME, entry, FRAME}));
  }
}

}  // namespace
}  // namespace quorlith
