// The built program on a board whose directory belongs to another account, which has left
// links there, as a board's own account can when the sysop's event runs as root: no run
// follows them, none writes through them or copies what they lead to, and a reader's lock on
// a screen holds no run.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <chrono>
#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

using testing::read_file;
using testing::write_file;

const std::string FORTUNES = "1\r\n*\r\n#1\r\nHaste makes waste.\r\n*\r\n";
const std::string PLAIN_COOKIE = "Proverb of the day\r\n~~~~\r\nHaste makes waste.\r\n~~~~\r\n";
const std::string OLD_SCREEN = "left by an earlier run\r\n";
const std::string SECRET = "root's own, mode 0600\r\n";

class ForeignLinks : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "accounts that own links are POSIX";
#else
    if (::geteuid() != 0) {
      GTEST_SKIP() << "only root can give the board and its links to the account nobody";
    }
    std::filesystem::create_directory(board_);
    ASSERT_EQ(::chown(board_.c_str(), NOBODY, NOBODY), 0);
    write_file(secret_, SECRET);
    std::filesystem::permissions(
        secret_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
  }

  void set_up_board(const std::string& run_mode) {
    write_file(path("vpq.txt"), run_mode + "\r\nProverb of the day\r\n~~~~\r\n");
    write_file(path("fortunes.dat"), FORTUNES);
    write_file(path("info.bbs"), "The harbour board\r\n*\r\n");
  }

  std::string path(const std::string& name) const {
    return board_ + "/" + name;
  }

#ifndef _WIN32
  // A link in the board that the account nobody made.
  void plant(const std::string& name, const std::string& target) {
    std::filesystem::remove(path(name));
    std::filesystem::create_symlink(target, path(name));
    ASSERT_EQ(::lchown(path(name).c_str(), NOBODY, NOBODY), 0);
  }
#endif

  testing::ProcessRun run() {
    return testing::run_process(board_, {QUORLITH_BINARY}, root_.path("console"));
  }

  static constexpr unsigned NOBODY = 65534;
  testing::TemporaryDirectory root_{"foreign"};
  std::string board_ = root_.path("bbs");
  std::string secret_ = root_.path("secret");
};

[[maybe_unused]] std::string report(const std::string& error_and_place) {
  return "\nError " + error_and_place;
}

[[maybe_unused]] bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each planted link ends the run with 65 where the file is opened, before the display file
// that the failing generator writes is emptied; the link and what it leads to stay as they are.
TEST_F(ForeignLinks, PlantedLinkEndsTheRunBeforeAnythingIsEmptied) {
#ifndef _WIN32
  const struct {
    const char* link;
    const char* run_mode;
    const char* error;
    const char* display;  // the display file of the failing generator
  } cases[] = {
      {"cookie.asc", "3", "65 at pgm-ctr: 302", "cookie.asc"},
      {"info.bbs", "4", "65 at pgm-ctr: 404", "banner.txt"},
      {"fortunes.dat", "3", "65 at pgm-ctr: 301", "cookie.asc"},
      {"vpq.txt", "3", "65 at pgm-ctr: 103", "cookie.asc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    std::filesystem::remove_all(board_);
    SetUp();
    set_up_board(c.run_mode);
    write_file(path(c.display), OLD_SCREEN);
    plant(c.link, secret_);
    const testing::ProcessRun outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(ends_with(outcome.err, report(c.error))) << outcome.err;
    EXPECT_EQ(read_file(secret_), SECRET);
    EXPECT_TRUE(std::filesystem::is_symlink(path(c.link)));
    if (std::string(c.link) != c.display) {
      EXPECT_EQ(read_file(path(c.display)), OLD_SCREEN);
    }
  }
#endif
}

// A screen with a second name, in a directory another account may write, is refused before
// anything is written, whoever owns the file: root's own file that the other account linked
// there, or one of that account's. Only the kernel's fs.protected_hardlinks would otherwise
// keep the first from being made.
TEST_F(ForeignLinks, HardLinkedScreenIsRefusedWhoeverOwnsIt) {
#ifndef _WIN32
  for (const bool roots : {true, false}) {
    SCOPED_TRACE(roots ? "root's file" : "nobody's file");
    std::filesystem::remove_all(board_);
    SetUp();
    set_up_board("3");
    const std::string target = roots ? secret_ : root_.path("nobodys");
    if (!roots) {
      write_file(target, SECRET);
      ASSERT_EQ(::chown(target.c_str(), NOBODY, NOBODY), 0);
    }
    std::filesystem::create_hard_link(target, path("cookie.asc"));
    const testing::ProcessRun outcome = run();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(ends_with(outcome.err, report("65 at pgm-ctr: 302"))) << outcome.err;
    EXPECT_EQ(read_file(target), SECRET);
    EXPECT_EQ(std::filesystem::hard_link_count(target), 2U);
    // The check foresees it.
    const testing::ProcessRun checked =
        testing::run_process(board_, {QUORLITH_CHECK_BINARY}, root_.path("check"));
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("cookie.asc: "), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("65"), std::string::npos) << checked.out;
  }
#endif
}

// The links a run may follow: its own account's, as the scratch-directory hook makes them.
TEST_F(ForeignLinks, OwnLinksAreFollowed) {
#ifndef _WIN32
  set_up_board("3");
  const std::string elsewhere = root_.path("screen");
  std::filesystem::create_symlink(elsewhere, path("cookie.asc"));
  const testing::ProcessRun outcome = run();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(read_file(elsewhere), PLAIN_COOKIE);
#endif
}

#ifndef _WIN32
// What an account that may only read the screens does to a screen while a run comes.
enum class ReaderHold { open_only, flock_shared, flock_exclusive, fcntl_read, ofd_read, lockf };

// A process of the account nobody that opens `name` for reading only and holds it as `hold`
// says, until it is released or the test ends.
class Reader {
 public:
  Reader(const std::string& name, ReaderHold hold) {
    int ready[2] = {-1, -1};
    int release[2] = {-1, -1};
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      char said = hold_as_nobody(name, hold);
      ssize_t ignored = ::write(ready[1], &said, 1);
      while (::read(release[0], &said, 1) < 0 && errno == EINTR) {
      }
      (void)ignored;
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    if (::read(ready[0], &said_, 1) != 1) {
      said_ = '?';
    }
    ::close(ready[0]);
  }
  ~Reader() {
    ::close(release_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  // 'h' holding as asked, 'r' refused the lock (the file open), 'o' refused the open.
  char said() const { return said_; }

 private:
  // Only calls that are safe between fork and exit.
  static char hold_as_nobody(const std::string& name, ReaderHold hold) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
      return 'u';
    }
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) {
      return 'o';
    }
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    switch (hold) {
      case ReaderHold::open_only:
        return 'h';
      case ReaderHold::flock_shared:
        return ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 'h' : 'r';
      case ReaderHold::flock_exclusive:
        return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'h' : 'r';
      case ReaderHold::fcntl_read:
        return ::fcntl(fd, F_SETLK, &range) == 0 ? 'h' : 'r';
      case ReaderHold::ofd_read:
        return ::fcntl(fd, F_OFD_SETLK, &range) == 0 ? 'h' : 'r';
      case ReaderHold::lockf:
        return ::lockf(fd, F_TLOCK, 0) == 0 ? 'h' : 'r';
    }
    return '?';
  }

  pid_t pid_ = -1;
  int release_ = -1;
  char said_ = '?';
};
#endif

// An account that may only read the screens, holding one open with every lock it can take,
// and trying the screens' lock file as well: no run waits for it. The board is root's and
// the reader is nobody.
TEST_F(ForeignLinks, ReaderOfTheScreensHoldsNoRun) {
#ifndef _WIN32
  const std::string board = root_.path("readers");
  std::filesystem::create_directory(board);
  std::filesystem::permissions(
      root_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                        std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                        std::filesystem::perms::others_exec);
  write_file(board + "/vpq.txt", "3\r\nProverb of the day\r\n~~~~\r\n");
  write_file(board + "/fortunes.dat", FORTUNES);
  const struct {
    const char* what;
    const char* file;
    ReaderHold hold;
    char said;  // what the reader gets: a read-only descriptor takes no lockf
  } cases[] = {
      {"held open, no lock", "cookie.asc", ReaderHold::open_only, 'h'},
      {"flock -s", "cookie.asc", ReaderHold::flock_shared, 'h'},
      {"flock -x", "cookie.asc", ReaderHold::flock_exclusive, 'h'},
      {"fcntl F_RDLCK", "cookie.asc", ReaderHold::fcntl_read, 'h'},
      {"fcntl F_OFD_SETLK F_RDLCK", "cookie.asc", ReaderHold::ofd_read, 'h'},
      {"lockf", "cookie.asc", ReaderHold::lockf, 'r'},
      {"the lock file", "quorlith.lck", ReaderHold::ofd_read, 'o'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(board + "/cookie.asc", OLD_SCREEN);
    std::filesystem::permissions(board + "/cookie.asc", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
    const Reader reader(board + "/" + c.file, c.hold);
    ASSERT_EQ(reader.said(), c.said);
    const auto start = std::chrono::steady_clock::now();
    const testing::ProcessRun outcome =
        testing::run_process(board, {QUORLITH_BINARY}, root_.path("console"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(read_file(board + "/cookie.asc"), PLAIN_COOKIE);
    EXPECT_LT(took, std::chrono::seconds(5)) << "the run waited for the reader";
    // Made by root's run for root's screen: writable by root alone, readable by nobody.
    EXPECT_EQ(std::filesystem::status(board + "/quorlith.lck").permissions(),
              std::filesystem::perms::owner_write);
  }
#endif
}

}  // namespace
}  // namespace quorlith
