// The sysop's tools run as root on a board whose directory the account nobody owns and
// writes (mode 0777), while a thread plays that account: it swaps names for its own links to
// root's files, for FIFOs, and edits what --fix mends. No tool makes a set-id file, reads
// through the account's link, waits on a FIFO or loses an edit.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/costly.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

#ifndef _WIN32

constexpr unsigned NOBODY = 65534;
const std::string FORTUNES = "1\r\n*\r\n#1\r\nHaste makes waste.\r\n*\r\n";
// A configuration behind a byte order mark, with a program after its 0x1A, as the mend
// leaves it.
const std::string MARKED =
    "\xEF\xBB\xBF"
    "3\r\nProverb of the day\r\n~~~~\r\n\x1A"
    "\x7F"
    "ELF pretend program";
const std::string PRIZE = "root's own program, set-user-id\n";
const std::string SECRET = "root's own secret, mode 0600\n";

class KitHostileBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "only root can give the board and its links to the account nobody";
    }
    std::filesystem::create_directory(board_);
    ASSERT_EQ(::chown(board_.c_str(), NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(board_.c_str(), 0777), 0);
    write_file(prize_, PRIZE);
    ASSERT_EQ(::chmod(prize_.c_str(), 04755), 0);
    write_file(secret_, SECRET);
    ASSERT_EQ(::chmod(secret_.c_str(), 0600), 0);
    plain("fortunes.dat", FORTUNES);
  }

  std::string path(const std::string& name) const { return board_ + "/" + name; }

  // A regular file of the account's, put in place of `name` in one rename.
  void plain(const std::string& name, const std::string& bytes, mode_t mode = 0644) const {
    const std::string made = path(".made-" + name);
    write_file(made, bytes);
    ::chown(made.c_str(), NOBODY, NOBODY);
    ::chmod(made.c_str(), mode);
    ::rename(made.c_str(), path(name).c_str());
  }

  // The account's link to `target` in place of `name`.
  void link(const std::string& name, const std::string& target) const {
    const std::string made = path(".link-" + name);
    ::unlink(made.c_str());
    ::symlink(target.c_str(), made.c_str());
    ::lchown(made.c_str(), NOBODY, NOBODY);
    ::rename(made.c_str(), path(name).c_str());
  }

  // The account's FIFO in place of `name`.
  void fifo(const std::string& name) const {
    const std::string made = path(".fifo-" + name);
    ::unlink(made.c_str());
    ::mkfifo(made.c_str(), 0666);
    ::lchown(made.c_str(), NOBODY, NOBODY);
    ::rename(made.c_str(), path(name).c_str());
  }

  ProcessRun tool(std::vector<std::string> words) const {
    RunOptions options;
    options.launcher = {"timeout", "20"};
    return run_process(board_, std::move(words), root_.path("tool"), options);
  }

  // Runs `runs` tools while `swap` is done over and over by a thread, as the account would.
  void race(int runs, const std::function<void()>& swap,
            const std::function<void(const ProcessRun&)>& after_each) const {
    std::atomic<bool> done{false};
    std::thread account([&] {
      while (!done.load()) {
        swap();
      }
    });
    for (int run = 0; run < runs; ++run) {
      after_each(tool({QUORLITH_CHECK_BINARY, "--fix", "-q"}));
    }
    done.store(true);
    account.join();
  }

  // Fails the test for any file in the board that root owns with a set-id bit, or that holds
  // the bytes of root's program or secret.
  void expect_nothing_of_roots() const {
    for (const auto& entry : std::filesystem::directory_iterator(board_)) {
      struct stat status {};
      ASSERT_EQ(::lstat(entry.path().c_str(), &status), 0);
      if (!S_ISREG(status.st_mode)) {
        continue;
      }
      EXPECT_FALSE((status.st_mode & 06000) != 0 && status.st_uid == 0) << entry.path();
      const std::string bytes = read_file(entry.path());
      EXPECT_EQ(bytes.find(PRIZE), std::string::npos) << entry.path();
      EXPECT_EQ(bytes.find(SECRET), std::string::npos) << entry.path();
    }
    EXPECT_EQ(read_file(prize_), PRIZE);
  }

  TemporaryDirectory root_{"kit-hostile"};
  std::string board_ = root_.path("bbs");
  std::string prize_ = root_.path("prize");
  std::string secret_ = root_.path("secret");
};

// The account's own set-id file comes back as the account's, without the bits.
TEST_F(KitHostileBoard, FixMakesNoSetIdFile) {
  plain("vpq.txt", MARKED, 06755);
  const ProcessRun fixed = tool({QUORLITH_CHECK_BINARY, "--fix", "-q"});
  EXPECT_EQ(fixed.out.substr(0, fixed.out.find('\n')),
            "vpq.txt: Mended by --fix: the byte order mark removed; the original is kept as "
            "vpq.txt.orig.")
      << fixed.err;
  struct stat status {};
  ASSERT_EQ(::stat(path("vpq.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  EXPECT_EQ(status.st_uid, NOBODY);
  EXPECT_EQ(read_file(path("vpq.txt")), MARKED.substr(3));
}

// Each race runs the tools a hundred times or so, some seconds each.
TEST_F(KitHostileBoard, FixFollowsNoLinkSwappedInWhileItMends) {
  QUORLITH_COSTLY_CASE();
  race(
      150,
      [&] {
        link("vpq.txt", prize_);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        link("vpq.txt", secret_);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        plain("vpq.txt", MARKED, 0755);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      },
      [&](const ProcessRun& run) { EXPECT_NE(run.status, 124) << "the fix waited"; });
  expect_nothing_of_roots();
}

// A FIFO swapped in for the name never holds the fix.
TEST_F(KitHostileBoard, FixWaitsOnNoSwappedFifo) {
  QUORLITH_COSTLY_CASE();
  plain("vpq.txt", MARKED);
  race(
      100,
      [&] {
        fifo("vpq.txt");
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        plain("vpq.txt", MARKED);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      },
      [&](const ProcessRun& run) {
        // The directory is open to other accounts (3), or the file changed as it was mended (1).
        EXPECT_TRUE(run.status == 1 || run.status == 3) << run.status << run.err;
      });
}

// Every line the account appends while --fix mends is in the file or in a kept original.
TEST_F(KitHostileBoard, FixLosesNoEditMadeWhileItMends) {
  QUORLITH_COSTLY_CASE();
  plain("vpq.txt", "3\nProverb of the day\n~~~~\n");
  std::atomic<int> edits{0};
  race(
      60,
      [&] {
        const int fd =
            ::open(path("vpq.txt").c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
          const std::string line = "edit " + std::to_string(edits.load()) + "\n";
          if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
            ++edits;
          }
          ::close(fd);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      },
      [](const ProcessRun& run) {
        // The directory is open to other accounts (3), or the file changed as it was mended (1).
        EXPECT_TRUE(run.status == 1 || run.status == 3) << run.status << run.err;
      });
  std::string everything;
  for (const auto& entry : std::filesystem::directory_iterator(board_)) {
    if (entry.path().filename().string().rfind("vpq.txt", 0) == 0) {
      everything += read_file(entry.path());
    }
  }
  ASSERT_GT(edits.load(), 0);
  for (int edit = 0; edit < edits.load(); ++edit) {
    EXPECT_NE(everything.find("edit " + std::to_string(edit) + "\n"), std::string::npos)
        << "edit " << edit;
  }
}

// The import neither waits on an index that is a held FIFO nor reads the account's link to
// root's secret; the show keeps off the same among the display names it looks for.
TEST_F(KitHostileBoard, ImportAndShowReadNeitherFifosNorTheAccountsLinks) {
  plain("proverbs", "Haste makes waste.\n%\n");
  fifo("proverbs.dat");
  const int writer = ::open(path("proverbs.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const ProcessRun imported = tool({QUORLITH_IMPORT_BINARY, "-o", "new.dat", "proverbs"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(read_file(path("new.dat")), "1\r\n*\r\n1 proverbs\r\nHaste makes waste.\r\n*\r\n");

  link("stolen", secret_);
  const ProcessRun refused = tool({QUORLITH_IMPORT_BINARY, "-o", "stolen.dat", "stolen"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "quorlith-import: stolen passes through a symbolic link of user id 65534, which is "
            "not followed; nothing is written\n");
  EXPECT_FALSE(std::filesystem::exists(path("stolen.dat")));

  link("cookie.asc", secret_);
  fifo("ren.asc");
  const int screen_writer = ::open(path("ren.asc").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(screen_writer, 0);
  const ProcessRun shown = tool({QUORLITH_SHOW_BINARY});
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err,
            "quorlith-show: cookie.asc passes through a symbolic link of user id 65534, which is "
            "not followed; it is not shown\n"
            "quorlith-show: ren.asc is a FIFO (named pipe); it is not shown\n");
  EXPECT_EQ(shown.out.find("secret"), std::string::npos);
  ::close(screen_writer);
  ::close(writer);
  expect_nothing_of_roots();
}

// In root's own directory that every account may write, root's import gives no file to
// another account: the new file stays root's, without set-id bits, and the import says so.
TEST_F(KitHostileBoard, RootGivesAReplacedFileOnlyToTheDirectorysOwner) {
  ASSERT_EQ(::chown(board_.c_str(), 0, 0), 0);
  plain("proverbs", "Haste makes waste.\n%\n");
  plain("fortunes.dat", FORTUNES, 06664);
  const ProcessRun run = tool({QUORLITH_IMPORT_BINARY, "--force", "proverbs"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("quorlith-import: fortunes.dat is now root's: its owner before, user "
                         "id 65534, is neither root nor the owner of the directory"),
            std::string::npos)
      << run.err;
  struct stat status {};
  ASSERT_EQ(::stat(path("fortunes.dat").c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0u);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
}

#endif

}  // namespace
}  // namespace quorlith::testing
