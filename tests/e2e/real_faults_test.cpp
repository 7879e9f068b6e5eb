// The built program against failures that only a real file system produces: a device that is
// always full, a directory where a display file should be, files that an unprivileged board
// account may not read or write, and a fortune file of a gigabyte. Each run must end with
// its report, keep what it wrote before the failure, and leave every file it never opened
// exactly as it was.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/program_entry.h"
#include "support/costly.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

const std::string CONFIGURATION_LINES = "Proverb of the day\r\n~~~~\r\n";
// A count of 1 draws entry 1 whatever the clock says.
const std::string FORTUNES = "1\r\n*\r\n#1\r\nHaste makes waste.\r\n*\r\n";
const std::string BANNER_TEMPLATE = "The harbour board\r\n*\r\n";
const std::string ANSI_COOKIE =
    "\x1b[40m\x1b[2J\r\n"
    "\x1b[1;33mProverb of the day\r\n"
    "\x1b[0;34m~~~~\r\n"
    "\x1b[0;1mHaste makes waste.\r\n"
    "\x1b[0;34m~~~~\r\n";
const std::string PLAIN_COOKIE = "Proverb of the day\r\n~~~~\r\nHaste makes waste.\r\n~~~~\r\n";

// What an earlier run left in a display file, with a time stamp that any write would change:
// twenty years ago, to the minute, which no file system rounds.
const std::string OLD_DISPLAY = "left by an earlier run\r\n";
const std::filesystem::file_time_type OLD_TIME = std::chrono::floor<std::chrono::minutes>(
    std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));

constexpr int NOBODY = 65534;

using Outcome = testing::ProcessRun;
using testing::find_program;
using testing::read_file;
using testing::run_host_program;
using testing::run_process;
using testing::RunOptions;

bool reports_error(const std::string& console, int number) {
  const std::string report = "\nError " + std::to_string(number) + " at pgm-ctr: ";
  const std::size_t at = console.rfind(report);
  return at != std::string::npos &&
         console.find_first_not_of("0123456789", at + report.size()) == std::string::npos &&
         console.size() > at + report.size();
}

class RealFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(board_);
    // An unprivileged account must reach the board and the program's copy inside it.
    std::filesystem::permissions(root_.path(), std::filesystem::perms(0755));
    std::filesystem::permissions(board_, std::filesystem::perms(0755));
    std::filesystem::copy_file(QUORLITH_BINARY, binary_);
    std::filesystem::permissions(binary_, std::filesystem::perms(0755));
  }

  std::string path(const std::string& name) const { return board_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    testing::write_file(path(name), bytes);
  }
  void set_up_board(const std::string& run_mode) const {
    write("vpq.txt", run_mode + "\r\n" + CONFIGURATION_LINES);
    write("fortunes.dat", FORTUNES);
    write("info.bbs", BANNER_TEMPLATE);
  }
  // Display files as an earlier run left them, dated long ago.
  void leave_old(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      write(name, OLD_DISPLAY);
      std::filesystem::last_write_time(path(name), OLD_TIME);
    }
  }
  // Never opened by the run: same bytes, same time stamp.
  void expect_untouched(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
      EXPECT_EQ(std::filesystem::last_write_time(path(name)), OLD_TIME)
          << name << " was opened for writing";
      EXPECT_EQ(read_file(path(name)), OLD_DISPLAY) << name;
    }
  }

  // Runs the board's copy of the program, started by the host programs `prefix`.
  Outcome run(const std::vector<std::string>& prefix = {}) const {
    RunOptions options;
    options.launcher = prefix;
    return run_process(board_, {binary_}, root_.path("console"), options);
  }

  testing::TemporaryDirectory root_{"faults"};
  std::string board_ = root_.path("bbs");
  std::string binary_ = root_.path(std::filesystem::path(QUORLITH_BINARY).filename().string());
};

TEST_F(RealFaults, UnwritableDisplayFileEndsTheRunAndKeepsWhatCameBefore) {
  const struct {
    const char* what;
    void (*arrange)(const std::string& cookie);
    int error;
    void (*check)(const std::string& cookie);
  } cases[] = {
#ifndef _WIN32  // Windows has no device that is always full
      {"a link to a device that is always full",
       [](const std::string& cookie) { std::filesystem::create_symlink("/dev/full", cookie); }, 68,
       [](const std::string& cookie) {
         // Refused before it is opened: the link is still there and still leads to the device.
         EXPECT_TRUE(std::filesystem::is_symlink(cookie));
         EXPECT_EQ(std::filesystem::read_symlink(cookie), "/dev/full");
       }},
#endif
      {"a directory",
       [](const std::string& cookie) {
         std::filesystem::create_directory(cookie);
         testing::write_file(cookie + "/kept", "kept");
       },
       75,
       [](const std::string& cookie) {
         EXPECT_TRUE(std::filesystem::is_directory(cookie));
         EXPECT_EQ(read_file(cookie + "/kept"), "kept");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(board_);
    std::filesystem::create_directory(board_);
    set_up_board("1");
    c.arrange(path("cookie.asc"));
    leave_old({"banner.txt", "ren.asc"});
    const Outcome outcome = run();
    EXPECT_EQ(outcome.status, EXIT_FAILED);
    EXPECT_TRUE(reports_error(outcome.err, c.error)) << outcome.err;
    // The first generator finished before the second one failed; the last two never ran.
    EXPECT_EQ(read_file(path("cookie.ans")), ANSI_COOKIE);
    c.check(path("cookie.asc"));
    expect_untouched({"banner.txt", "ren.asc"});
  }
}

// The command that runs the program as the unprivileged account "nobody", empty when this
// process cannot switch to it. A process that is not root is unprivileged already.
std::optional<std::vector<std::string>> as_nobody(const std::string& scratch) {
#ifdef _WIN32
  static_cast<void>(scratch);
  return std::nullopt;
#else
  if (::geteuid() != 0) {
    return std::vector<std::string>{};
  }
  const std::vector<std::vector<std::string>> ways = {
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"},
      {"runuser", "-u", "nobody", "--"},
  };
  for (const auto& way : ways) {
    if (find_program(way.front()).empty()) {
      continue;
    }
    std::vector<std::string> probe = way;
    probe.insert(probe.end(), {"id", "-u"});
    const Outcome who = run_host_program(scratch, probe, scratch + "/probe");
    if (who.status == 0 && who.out == std::to_string(NOBODY) + "\n") {
      return way;
    }
  }
  return std::nullopt;
#endif
}

TEST_F(RealFaults, PermissionsOfAnUnprivilegedAccountStopTheRun) {
#ifdef _WIN32
  GTEST_SKIP() << "file mode bits and the account nobody are POSIX";
#endif
  const std::optional<std::vector<std::string>> prefix = as_nobody(root_.path().string());
  if (!prefix) {
    GTEST_SKIP() << "running as root and cannot switch to the account nobody (uid " << NOBODY
                 << ") with setpriv or runuser";
  }
  const struct {
    const char* what;
    const char* file;
    std::filesystem::perms mode;
  } cases[] = {
      {"an unreadable fortune file", "fortunes.dat", std::filesystem::perms::none},
      {"a read-only display file", "cookie.asc", std::filesystem::perms(0444)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_up_board("3");
    for (const char* name : {"vpq.txt", "fortunes.dat", "info.bbs"}) {
      std::filesystem::permissions(path(name), std::filesystem::perms(0644));
    }
    leave_old({"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"});
    std::filesystem::permissions(path(c.file), c.mode);
    const Outcome outcome = run(*prefix);
    EXPECT_EQ(outcome.status, EXIT_FAILED);
    EXPECT_TRUE(reports_error(outcome.err, 75)) << outcome.err;
    // In both cases the failing open comes before "cookie.asc" is emptied.
    std::filesystem::permissions(path(c.file), std::filesystem::perms(0644));
    expect_untouched({"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"});
  }
}

// The program's peak resident memory in KiB, as /usr/bin/time reports it for its child: a
// process that the small time program starts carries none of this test's own pages.
std::optional<long> peak_memory_of_run(const std::string& board, const std::string& binary,
                                       const std::string& scratch) {
  const std::string figure = scratch + "/peak";
  RunOptions options;
  options.launcher = {"/usr/bin/time", "-f", "%M", "-o", figure};
  const Outcome outcome = run_process(board, {binary}, scratch + "/console", options);
  if (outcome.status != 0) {
    return std::nullopt;
  }
  return std::stol(read_file(figure));
}

// A fortune file that holds `prelude_bytes` of lines which the board never shows before its
// one entry, written a block at a time.
void write_long_fortune_file(const std::string& name, std::size_t prelude_bytes) {
  constexpr std::size_t BLOCK = 1 << 20;
  const std::string line = "Lines before the first separator are read past, never shown.\r\n";
  std::string block;
  while (block.size() + line.size() <= std::min(BLOCK, prelude_bytes)) {
    block += line;
  }
  block.resize(std::min(BLOCK, prelude_bytes), '.');
  std::ofstream out(name, std::ios::binary);
  out << "1\r\n";
  for (std::size_t written = 0; written < prelude_bytes; written += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  out << "\r\n*\r\n#1\r\nHaste makes waste.\r\n*\r\n";
}

// Memory stays flat however far the chosen entry lies: the reader holds one 128-byte block
// and the line it is building. Reads a gigabyte, so it runs only with the slow tests.
TEST_F(RealFaults, GigabyteFortuneFileNeedsNoMoreMemoryThanAKilobyte) {
  QUORLITH_COSTLY_CASE();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program's memory is mostly the sanitizer's";
#endif
  if (find_program("/usr/bin/time").empty()) {
    GTEST_SKIP() << "/usr/bin/time is not installed";
  }
  set_up_board("3");
  std::optional<long> peak[2];
  const std::size_t sizes[2] = {1 << 10, std::size_t{1} << 30};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("prelude of " + std::to_string(sizes[i]) + " bytes");
    write_long_fortune_file(path("fortunes.dat"), sizes[i]);
    peak[i] = peak_memory_of_run(board_, binary_, root_.path().string());
    ASSERT_TRUE(peak[i].has_value()) << root_.read("console.err");
    EXPECT_EQ(read_file(path("cookie.asc")), PLAIN_COOKIE);
  }
  std::filesystem::remove(path("fortunes.dat"));
  // The peak of one and the same run varies by a few hundred KiB with the randomised layout
  // of its address space, so the bound is a mebibyte: a reader that kept a thousandth of the
  // file would still exceed it.
  EXPECT_LE(*peak[1], *peak[0] + 1024)
      << "peak resident KiB: " << *peak[0] << " for a kilobyte, " << *peak[1] << " for a gigabyte";
}

}  // namespace
}  // namespace quorlith
