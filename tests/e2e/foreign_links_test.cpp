// The built program on a board whose directory belongs to another account, which has left
// links there, as a board's own account can when the sysop's event runs as root: no run
// follows them, none writes through them or copies what they lead to, and a reader's lock on
// a screen holds no run.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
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

// `flock -s cookie.asc` by an account that may only read the screen.
TEST_F(ForeignLinks, ReadersLockHoldsNoRun) {
#ifndef _WIN32
  set_up_board("3");
  write_file(path("cookie.asc"), OLD_SCREEN);
  const int reader = ::open(path("cookie.asc").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH), 0);
  const auto start = std::chrono::steady_clock::now();
  const testing::ProcessRun outcome = run();
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(reader);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(read_file(path("cookie.asc")), PLAIN_COOKIE);
  EXPECT_LT(took, std::chrono::seconds(5)) << "the run waited for the reader";
#endif
}

}  // namespace
}  // namespace quorlith
