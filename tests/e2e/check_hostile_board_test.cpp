// quorlith-check, the built tool, on boards that only a real file system can make: FIFOs,
// devices, symbolic and hard links, and fortune files far larger than any board's. Each run
// must end by itself, say what it found, and keep its memory flat however large the input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "support/costly.h"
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

TEST_F(CheckHostileBoard, WarnsOfALinkedDisplayFileAndPassesTheBoard) {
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
}

// The error number in the program's report, or 0 after a run that ended normally.
int reported_error(const ProcessRun& run) {
  const auto at = run.err.rfind("Error ");
  return at == std::string::npos ? 0 : std::atoi(run.err.c_str() + at + 6);
}

// What the check foresaw for a run and what the run did: the check fails exactly the boards
// whose run ends with an error, and names that error.
void expect_check_foresees_run(const ProcessRun& check, const ProcessRun& run) {
  const int error = reported_error(run);
  EXPECT_EQ(check.status, error == 0 ? 0 : 1) << "check:\n" << check.out << "run:\n" << run.err;
  if (error != 0) {
    EXPECT_NE(check.out.find("error " + std::to_string(error) + " "), std::string::npos)
        << "check:\n"
        << check.out << "run:\n"
        << run.err;
  }
}

// Display files that a run cannot write: every one the check passed before a run failed.
TEST_F(CheckHostileBoard, FailsEveryDisplayFileARunCannotWrite) {
  const struct {
    const char* what;
    const char* target;  // where cookie.asc links to; nullptr for a FIFO
    int error;           // the run's, 0 for none
  } cases[] = {
      {"dangling link into a missing directory", "no-such-directory/cookie.asc", 53},
      {"dangling link from the root into nowhere", "/no-such-directory/cookie.asc", 53},
      {"dangling link through a file", "fortunes.dat/cookie.asc", 76},
      {"dangling link the run creates", "screen.asc", 0},
      {"link to itself", "cookie.asc", 76},
      {"link to /dev/full", "/dev/full", 68},
      {"link to /dev/tty", "/dev/tty", 68},
      {"link to the board's directory", ".", 75},
      {"FIFO that no process reads", nullptr, 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.target == nullptr) {
      fifo("cookie.asc");
    } else {
      link(c.target, "cookie.asc");
    }
    const ProcessRun checked = check();
    const ProcessRun run =
        run_process(board_.path().string(), {QUORLITH_BINARY}, scratch_.path("run"));
    EXPECT_EQ(reported_error(run), c.error) << run.err;
    expect_check_foresees_run(checked, run);
  }
}

// The account nobody stands for the board's own account, which owns the directory and what
// it plants there, while the sysop's event and its check run as root.
TEST_F(CheckHostileBoard, FailsABoardAnotherAccountControls) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give the board and its links to the account nobody";
  }
  constexpr unsigned NOBODY = 65534;
  ASSERT_EQ(::chown(board_.path().c_str(), NOBODY, NOBODY), 0);
  ProcessRun run = check();
  // Every run works, but the board is not safe: the status says so apart from a failing run.
  EXPECT_EQ(run.status, 3) << run.out;
  EXPECT_NE(run.out.find("The board's directory belongs to the account nobody, not to the "
                         "account checked (root)"),
            std::string::npos)
      << run.out;
  ASSERT_EQ(::chown(board_.path().c_str(), 0, 0), 0);
  ::chmod(board_.path().c_str(), 0777);
  EXPECT_NE(check().out.find("can be written by every account"), std::string::npos);
  ::chmod(board_.path().c_str(), 0700);

  // Links that nobody planted, for the inputs and a display file alike.
  const std::string secret = scratch_.path("secret");
  board_.write("info.bbs", "The harbour board\r\n*\r\n");
  for (const char* name : {"cookie.asc", "fortunes.dat", "vpq.txt", "info.bbs"}) {
    SCOPED_TRACE(name);
    SetUp();
    board_.write("vpq.txt", std::string(name) == "info.bbs" ? "4\r\nP\r\n~\r\n" : CONFIGURATION);
    board_.write("info.bbs", "The harbour board\r\n*\r\n");
    write_file(secret, FORTUNES);
    link(secret, name);
    ASSERT_EQ(::lchown(board_.path(name).c_str(), NOBODY, NOBODY), 0);
    const ProcessRun checked = check();
    EXPECT_NE(checked.out.find(std::string(name) +
                               ": The name passes through a symbolic link that another account "
                               "owns"),
              std::string::npos)
        << checked.out;
    const ProcessRun ran =
        run_process(board_.path().string(), {QUORLITH_BINARY}, scratch_.path("run"));
    EXPECT_EQ(reported_error(ran), 65) << ran.err;
    expect_check_foresees_run(checked, ran);
  }
}

// Every mode of the check keeps off a FIFO that a writer holds open without writing: a read
// of it would wait for ever.
TEST_F(CheckHostileBoard, NoModeWaitsOnAHeldFifo) {
  fifo("fortunes.dat");
  const int writer = ::open(board_.path("fortunes.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  RunOptions options;
  options.launcher = {"timeout", "20"};
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{QUORLITH_CHECK_BINARY},
        std::vector<std::string>{QUORLITH_CHECK_BINARY, "--at", "04:00"},
        std::vector<std::string>{QUORLITH_CHECK_BINARY, "--at", "23:59:59", "--jitter", "60"}}) {
    SCOPED_TRACE(words.back());
    const ProcessRun run =
        run_process(board_.path().string(), words, scratch_.path("check"), options);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("fortunes.dat: This is a FIFO (named pipe)"), std::string::npos)
        << run.out;
  }
  ::close(writer);
}

// Random boards of the hostile kinds above, each checked and then run once: the check's
// verdict and the run's end agree on every one. The seed is fixed, so a failure repeats.
TEST_F(CheckHostileBoard, RandomHostileBoardsAreForeseen) {
  const char* const targets[] = {"no-such-directory/x",
                                 "/dev/full",
                                 "/dev/null",
                                 "fortunes.dat",
                                 "vpq.txt",
                                 "screen",
                                 ".",
                                 nullptr};
  const char* const displays[] = {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"};
  std::uint32_t state = 20261225;
  const auto next = [&state](std::uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int board = 0; board < 24; ++board) {
    SCOPED_TRACE("board " + std::to_string(board));
    SetUp();
    board_.write("vpq.txt", std::to_string(1 + next(5)) + "\r\nProverb of the day\r\n~~~~\r\n");
    board_.write("info.bbs", "The harbour board\r\n*\r\n");
    for (const char* display : displays) {
      const std::uint32_t pick = next(2 * std::size(targets));
      if (pick < std::size(targets)) {
        if (targets[pick] == nullptr) {
          fifo(display);
        } else {
          link(targets[pick], display);
        }
      }
    }
    if (next(4) == 0) {
      link(next(2) == 0 ? "/dev/zero" : "nowhere", "fortunes.dat");
    }
    const ProcessRun checked = check();
    const ProcessRun run =
        run_process(board_.path().string(), {QUORLITH_BINARY}, scratch_.path("run"));
    expect_check_foresees_run(checked, run);
  }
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

// Root's check of a board that another account runs, against that account's own run: with
// --user the check fails exactly the boards whose run as that account reports an error, and
// names that error; a link the account made passes for it, where root's own rule refuses it.
TEST_F(CheckHostileBoard, JudgesForTheAccountNamedAsThatAccountsRunFares) {
  Account nobody;
  if (!host_process().runs_as_superuser() ||
      host_process().look_up_account("nobody", nobody) != 0 || find_program("setpriv").empty()) {
    GTEST_SKIP() << "needs root, the account nobody and setpriv";
  }
  const std::string board = board_.path().string();
  const auto own = [&](const std::string& name, std::uint32_t user, ::mode_t mode) {
    const std::string path = name == "." ? board : board_.path(name);
    ASSERT_EQ(::lchown(path.c_str(), user, user == 0 ? 0 : nobody.group), 0) << path;
    if (mode != 0) {
      ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
  };
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;  // the run's report, "" when it shows the fortune
  };
  const Case cases[] = {
      {"root's directory takes no new file from the account", [&] { own(".", 0, 0755); },
       "Error 75 at pgm-ctr: 302"},
      {"the account's directory, root's inputs that everyone reads",
       [&] { own(".", nobody.user, 0755); }, ""},
      {"a fortune file only root may read",
       [&] {
         own(".", nobody.user, 0755);
         own("fortunes.dat", 0, 0600);
       },
       "Error 75 at pgm-ctr: 301"},
      {"root's display file the account may not write",
       [&] {
         own(".", nobody.user, 0755);
         board_.write("cookie.asc", "");
         own("cookie.asc", 0, 0644);
       },
       "Error 75 at pgm-ctr: 302"},
      {"the account's link to the account's screen",
       [&] {
         own(".", nobody.user, 0755);
         board_.write("screen.asc", "");
         own("screen.asc", nobody.user, 0644);
         link("screen.asc", "cookie.asc");
         own("cookie.asc", nobody.user, 0);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    std::filesystem::remove(board_.path("cookie.asc"));
    std::filesystem::remove(board_.path("screen.asc"));
    own(".", 0, 0755);
    own("vpq.txt", 0, 0644);
    own("fortunes.dat", 0, 0644);
    c.make();
    const ProcessRun judged =
        run_process(board, {QUORLITH_CHECK_BINARY, "--user", "nobody"}, scratch_.path("check"));
    RunOptions as_nobody;
    as_nobody.launcher = {find_program("setpriv"), "--reuid=" + std::to_string(nobody.user),
                          "--regid=" + std::to_string(nobody.group), "--clear-groups"};
    const ProcessRun run = run_process(board, {QUORLITH_BINARY}, scratch_.path("run"), as_nobody);
    const std::string error = c.error;
    EXPECT_EQ(run.err.find("Error") == std::string::npos, error.empty()) << run.err;
    EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
    EXPECT_EQ(judged.status, error.empty() ? 0 : 1) << judged.out;
    EXPECT_EQ(judged.err.find("run as root"), std::string::npos) << judged.err;
    if (!error.empty()) {
      EXPECT_NE(judged.out.find("error 75 (access denied)"), std::string::npos) << judged.out;
    }
  }
  // Root's own check refuses the account's link as a run of root's would.
  const ProcessRun as_root = run_process(board, {QUORLITH_CHECK_BINARY}, scratch_.path("check"));
  EXPECT_EQ(as_root.status, 1);
  EXPECT_NE(as_root.out.find("cookie.asc: The name passes through a symbolic link that another "
                             "account owns"),
            std::string::npos)
      << as_root.out;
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
  QUORLITH_COSTLY_CASE();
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

// The banner template is read up to its separator line; its lines are seen one by one and
// only those a finding lists are kept, so 100 MB of template takes the memory of a kilobyte.
TEST_F(CheckHostileBoard, HundredMegabyteTemplateNeedsLessThanTwiceTheMemoryOfAKilobyte) {
  QUORLITH_COSTLY_CASE();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program's memory is mostly the sanitizer's";
#endif
  if (find_program("/usr/bin/time").empty()) {
    GTEST_SKIP() << "/usr/bin/time is not installed";
  }
  board_.write("vpq.txt", "4\r\nProverb of the day\r\n~~~~\r\n");
  const std::string line =
      "Welcome, caller: a stitch in time saves nine, and so does a backup.\r\n";
  std::optional<long> peak[2];
  const std::size_t sizes[2] = {1 << 10, std::size_t{100} << 20};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(std::to_string(sizes[i]) + " bytes");
    {
      std::ofstream out(board_.path("info.bbs"), std::ios::binary);
      for (std::size_t written = 0; written < sizes[i]; written += line.size()) {
        out << line;
      }
      out << "*\r\n";
    }
    peak[i] = peak_memory_of_check(board_.path().string(), scratch_.path().string());
    ASSERT_TRUE(peak[i].has_value()) << scratch_.read("check.out");
  }
  std::cout << "peak resident KiB: " << *peak[0] << " for a kilobyte, " << *peak[1]
            << " for 100 MB\n";
  EXPECT_LE(*peak[1], 2 * *peak[0]);
}

// Writes and reads 100 MB of separator lines, so it runs only with the slow tests: the check
// keeps nothing per separator or entry, so its peak stays under 40 MB.
TEST_F(CheckHostileBoard, HundredMegabytesOfSeparatorsFitInFortyMegabytes) {
  QUORLITH_COSTLY_CASE();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program's memory is mostly the sanitizer's";
#endif
  if (find_program("/usr/bin/time").empty()) {
    GTEST_SKIP() << "/usr/bin/time is not installed";
  }
  {
    std::ofstream out(board_.path("fortunes.dat"), std::ios::binary);
    out << "1\r\n";
    const std::string block = [] {
      std::string lines;
      for (int i = 0; i < (1 << 16); ++i) {
        lines += "*\r\n";
      }
      return lines;
    }();
    for (std::size_t written = 0; written < (std::size_t{100} << 20); written += block.size()) {
      out << block;
    }
  }
  const std::optional<long> peak =
      peak_memory_of_check(board_.path().string(), scratch_.path().string());
  ASSERT_TRUE(peak.has_value()) << scratch_.read("check.out");
  std::cout << "peak resident KiB: " << *peak << " for 100 MB of separators\n";
  EXPECT_LT(*peak, 40L * 1024);
}

}  // namespace
}  // namespace quorlith::testing
