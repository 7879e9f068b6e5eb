// The built programs on boards whose numbers do not fit in 32 bits: display and fortune files
// past 2 GiB, a board folder on a file system that reports 64-bit inode numbers, and a clock
// past January 2038. Each board's outcome is compared byte for byte with the same board
// made small, on this build, so the cases hold on every target. Large files are sparse and
// take no room on the disk.
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

using testing::ProcessRun;
using testing::read_file;
using testing::run_process;
using testing::RunOptions;

constexpr std::uintmax_t LARGE_SIZE = std::uintmax_t{3} << 30;  // 3 GiB
const std::vector<std::string> DISPLAY_FILES = {"cookie.ans", "cookie.asc", "banner.txt",
                                                "ren.asc"};

std::string fortunes(int count) {
  std::string text = std::to_string(count) + "\r\n";
  for (int i = 1; i <= count; ++i) {
    text += "*\r\n#" + std::to_string(i) + "\r\nFortune " + std::to_string(i) + "\r\n";
  }
  return text + "*\r\n";
}

// A board of run mode 1 whose only entry every draw picks, whatever the clock says.
void make_board(const std::filesystem::path& board) {
  std::filesystem::create_directories(board);
  testing::write_file(board / "vpq.txt", "1\r\nThought for today\r\n~~~~~~\r\n");
  testing::write_file(board / "fortunes.dat", fortunes(1));
  testing::write_file(board / "info.bbs", "Welcome\r\n*\r\n");
}

class Past32Bits : public ::testing::Test {
 protected:
  ProcessRun run(const std::filesystem::path& board, std::vector<std::string> command,
                 const RunOptions& options = {}) const {
    return run_process(board.string(), std::move(command), root_.path("capture"), options);
  }
  ProcessRun run_quorlith(const std::filesystem::path& board,
                          const RunOptions& options = {}) const {
    return run(board, {QUORLITH_BINARY}, options);
  }

  // The reference: the small board's run, its console and display files.
  void expect_as_small_board(const std::filesystem::path& board, const ProcessRun& outcome) {
    const std::filesystem::path small = root_.path() / "small";
    make_board(small);
    const ProcessRun expected = run_quorlith(small);
    EXPECT_EQ(outcome.status, expected.status);
    EXPECT_EQ(outcome.err, expected.err);
    for (const std::string& name : DISPLAY_FILES) {
      EXPECT_EQ(read_file(board / name), read_file(small / name)) << name;
    }
  }

  testing::TemporaryDirectory root_{"wide"};
};

TEST_F(Past32Bits, DisplayFilePastTwoGigabytesIsRewritten) {
  const std::filesystem::path board = root_.path() / "board";
  make_board(board);
  testing::write_file(board / "cookie.ans", "");
  std::filesystem::resize_file(board / "cookie.ans", LARGE_SIZE);
  expect_as_small_board(board, run_quorlith(board));
}

// The chosen entry comes before the hole, so only the file's first bytes are read. A 32-bit
// kernel refuses to open such a file for a program without large-file support; qemu-user
// opens it on the 64-bit host all the same, so there it is the display file that shows it.
TEST_F(Past32Bits, FortuneFilePastTwoGigabytesIsRead) {
  const std::filesystem::path board = root_.path() / "board";
  make_board(board);
  std::filesystem::resize_file(board / "fortunes.dat", LARGE_SIZE);
  expect_as_small_board(board, run_quorlith(board));
}

// 2040 and 2106 (past 2^32 seconds) at 00:00:54.95 UTC are tick 1000 of their day, as in
// 2026: a count of 10 draws entry 9 there too.
TEST_F(Past32Bits, ClockPast2038DrawsByTheTimeOfDay) {
#ifdef _WIN32
  GTEST_SKIP() << "faketime pins a POSIX process's clock";
#endif
  if (testing::find_program("faketime").empty()) {
    GTEST_SKIP() << "faketime is not on PATH";
  }
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  for (const char* moment : {"2040-12-22 00:00:54.95", "2106-02-08 00:00:54.95"}) {
    SCOPED_TRACE(moment);
    const std::filesystem::path board = root_.path() / "board";
    std::filesystem::remove_all(board);
    make_board(board);
    testing::write_file(board / "fortunes.dat", fortunes(10));
    testing::write_file(board / "vpq.txt", "3\r\nThought for today\r\n~~~~~~\r\n");
    RunOptions pinned;
    pinned.environment = {
        {"TZ", "UTC"},
        {"ASAN_OPTIONS", (asan_options != nullptr ? std::string(asan_options) + ":" : "") +
                             "verify_asan_link_order=0"}};
    pinned.launcher = {"faketime", "-f", moment};
    const ProcessRun outcome = run_quorlith(board, pinned);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(board / "cookie.asc"),
              "Thought for today\r\n~~~~~~\r\nFortune 9\r\n~~~~~~\r\n");
  }
}

// A board folder on a share that reports 64-bit inode numbers. An overlay whose lower
// layer is on another file system gives each file of that layer an inode number with its
// top bit set, and keeps it when the file is written; making one needs root.
class WideInodeBoard : public Past32Bits {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "inode numbers are a POSIX file system's";
#else
    if (::geteuid() != 0) {
      GTEST_SKIP() << "mounting the overlay that serves 64-bit inode numbers needs root";
    }
    for (const char* folder : {"lower", "upper", "work", "board"}) {
      std::filesystem::create_directory(root_.path() / folder);
    }
    if (::mount("tmpfs", root_.path("lower").c_str(), "tmpfs", 0, "size=16m") != 0) {
      GTEST_SKIP() << "no tmpfs could be mounted here: " << std::strerror(errno);
    }
    lower_mounted_ = true;
    // Files made through the overlay would be the upper layer's, with its narrow numbers:
    // the board's screens from an earlier run are put below it first.
    make_board(root_.path() / "lower");
    for (const std::string& name : DISPLAY_FILES) {
      testing::write_file(root_.path() / "lower" / name, "an old screen\r\n");
    }
    testing::write_file(root_.path() / "lower" / "proverbs", "Well begun is half done.\n%\n");
    const std::string layers = "lowerdir=" + root_.path("lower") +
                               ",upperdir=" + root_.path("upper") +
                               ",workdir=" + root_.path("work") + ",xino=on";
    if (::mount("overlay", board_.c_str(), "overlay", 0, layers.c_str()) != 0) {
      GTEST_SKIP() << "no overlay could be mounted here: " << std::strerror(errno);
    }
    board_mounted_ = true;
    struct stat status {};
    if (::stat((board_ + "/vpq.txt").c_str(), &status) != 0 ||
        static_cast<std::uint64_t>(status.st_ino) <= UINT32_MAX) {
      GTEST_SKIP() << "this kernel's overlay keeps inode numbers within 32 bits";
    }
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    if (board_mounted_) {
      ::umount2(board_.c_str(), MNT_DETACH);
    }
    if (lower_mounted_) {
      ::umount2(root_.path("lower").c_str(), MNT_DETACH);
    }
#endif
  }

  std::string board_ = root_.path("board");
  bool lower_mounted_ = false;
  bool board_mounted_ = false;
};

TEST_F(WideInodeBoard, RunWritesEveryDisplayFile) {
  expect_as_small_board(board_, run_quorlith(board_));
}

TEST_F(WideInodeBoard, KitToolsSeeTheBoardAsASmallOne) {
  const std::filesystem::path small = root_.path() / "small";
  make_board(small);
  testing::write_file(small / "proverbs", "Well begun is half done.\n%\n");
  const std::vector<std::vector<std::string>> commands = {
      {QUORLITH_IMPORT_BINARY, "--force", "-o", "fortunes.dat", "proverbs"},
      {QUORLITH_CHECK_BINARY},
      {QUORLITH_SHOW_BINARY, "--no-clear", "fortunes.dat"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.front());
    const ProcessRun expected = run(small, command);
    const ProcessRun outcome = run(board_, command);
    EXPECT_EQ(outcome.status, expected.status);
    EXPECT_EQ(outcome.out, expected.out);
    EXPECT_EQ(outcome.err, expected.err);
    EXPECT_EQ(read_file(std::filesystem::path(board_) / "fortunes.dat"),
              read_file(small / "fortunes.dat"));
  }
}

}  // namespace
}  // namespace quorlith
