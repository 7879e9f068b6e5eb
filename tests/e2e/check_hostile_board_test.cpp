// quorlith-check, the built tool, on boards that only a real file system can make: FIFOs,
// devices, symbolic and hard links, and fortune files far larger than any board's. Each run
// must end by itself, say what it found, and keep its memory flat however large the input.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/run_binary.h"

namespace quorlith::testing {
namespace {

const std::string CONFIGURATION = "3\r\nProverb of the day\r\n~~~~\r\n";
const std::string FORTUNES = "1\r\n*\r\n#1\r\nWell begun is half done.\r\n*\r\n";

class CheckHostileBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.clear();
    board_.write("vpq.txt", CONFIGURATION);
    board_.write("fortunes.dat", FORTUNES);
  }
  ProcessRun check(const RunOptions& options = {}) {
    return run_process(board_.path().string(), {QUORLITH_CHECK_BINARY}, scratch_.path("check"),
                       options);
  }
  void link(const std::string& target, const std::string& name) {
    std::filesystem::remove(board_.path(name));
    std::filesystem::create_symlink(target, board_.path(name));
  }
  void fifo(const std::string& name) {
    std::filesystem::remove(board_.path(name));
    ASSERT_EQ(::mkfifo(board_.path(name).c_str(), 0600), 0);
  }

  TemporaryDirectory board_{"check-board"};
  TemporaryDirectory scratch_{"check-scratch"};
};

TEST_F(CheckHostileBoard, NamesFifoAndDeviceInputsWithoutReadingThem) {
  struct Case {
    const char* name;
    const char* device;  // nullptr for a FIFO
  };
  for (const Case c : {Case{"fortunes.dat", "/dev/zero"}, Case{"fortunes.dat", "/dev/urandom"},
                       Case{"fortunes.dat", nullptr}, Case{"vpq.txt", nullptr}}) {
    SCOPED_TRACE(std::string(c.name) + " " + (c.device ? c.device : "FIFO"));
    SetUp();
    if (c.device != nullptr) {
      link(c.device, c.name);
    } else {
      fifo(c.name);
    }
    const ProcessRun run = check();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(std::string(c.name) + ": This is a " +
                           (c.device ? "device" : "FIFO (named pipe)") + ", not a file"),
              std::string::npos)
        << run.out;
  }
}

TEST_F(CheckHostileBoard, WarnsOfLinkedAndFifoDisplayFilesAndPassesTheBoard) {
  TemporaryDirectory elsewhere{"check-elsewhere"};
  elsewhere.write("cookie.asc", "");
  link(elsewhere.path("cookie.asc"), "cookie.asc");
  ProcessRun run = check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("cookie.asc: The file is a symbolic link to \"" +
                         std::filesystem::canonical(elsewhere.path("cookie.asc")).string() +
                         "\", outside the board's directory"),
            std::string::npos)
      << run.out;

  fifo("cookie.asc");
  run = check();
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("cookie.asc: The file is a FIFO (named pipe)"), std::string::npos)
      << run.out;
}

TEST_F(CheckHostileBoard, FailsADisplayFileThatIsAnInputAsTheRunDoes) {
  std::filesystem::create_hard_link(board_.path("fortunes.dat"), board_.path("cookie.asc"));
  ProcessRun run = check();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("cookie.asc: The file is \"fortunes.dat\" under another name"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("error 70"), std::string::npos) << run.out;
  EXPECT_EQ(board_.read("fortunes.dat"), FORTUNES);
}

// An endless line ends where the program's own reader gives up.
TEST_F(CheckHostileBoard, StopsAtTheProgramsLineLimit) {
  board_.write("fortunes.dat", FORTUNES + std::string(200000, 'z'));
  const ProcessRun run = check();
  EXPECT_NE(run.out.find("fortunes.dat:6: This line is longer than 32,750 bytes"),
            std::string::npos)
      << run.out;
}

std::optional<long> peak_memory_of_check(const std::string& board, const std::string& scratch) {
  const std::string figure = scratch + "/peak";
  RunOptions options;
  options.launcher = {"/usr/bin/time", "-f", "%M", "-o", figure};
  const ProcessRun run = run_process(board, {QUORLITH_CHECK_BINARY}, scratch + "/check", options);
  if (run.status != 0) {
    return std::nullopt;
  }
  return std::stol(read_file(figure));
}

// Entries of many lines, as many as `bytes` hold; the count matches, so the board is clean.
void write_fortune_file(const std::string& name, std::size_t bytes) {
  std::string entry = "*\r\n#\r\n";
  while (entry.size() < 2000) {
    entry += "A rolling stone gathers no moss, and a watched pot never boils.\r\n";
  }
  const std::size_t entries = bytes / entry.size() + 1;
  std::ofstream out(name, std::ios::binary);
  out << entries << "\r\n";
  for (std::size_t i = 0; i < entries; ++i) {
    out << entry;
  }
  out << "*\r\n";
}

// Writes and reads 100 MB, so it runs only with the slow tests.
TEST_F(CheckHostileBoard, HundredMegabyteFortuneFileNeedsLessThanTwiceTheMemoryOfAKilobyte) {
  if (std::getenv("QUORLITH_SLOW_TESTS") == nullptr) {
    GTEST_SKIP() << "reads 100 MB; set QUORLITH_SLOW_TESTS=1 to run it";
  }
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program's memory is mostly the sanitizer's";
#endif
  if (find_program("/usr/bin/time").empty()) {
    GTEST_SKIP() << "/usr/bin/time is not installed";
  }
  std::optional<long> peak[2];
  const std::size_t sizes[2] = {1 << 10, std::size_t{100} << 20};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(std::to_string(sizes[i]) + " bytes");
    write_fortune_file(board_.path("fortunes.dat"), sizes[i]);
    peak[i] = peak_memory_of_check(board_.path().string(), scratch_.path().string());
    ASSERT_TRUE(peak[i].has_value()) << scratch_.read("check.out");
  }
  std::cout << "peak resident KiB: " << *peak[0] << " for a kilobyte, " << *peak[1]
            << " for 100 MB\n";
  EXPECT_LE(*peak[1], 2 * *peak[0]);
}

}  // namespace
}  // namespace quorlith::testing
