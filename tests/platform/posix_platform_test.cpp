#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_platform.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/temporary_directory.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::error_of;

using testing::TEST_HERE;

TEST(TicksOfDay, FollowTheTimerRateAndHoldAtTheLastTick) {
  const struct {
    std::uint32_t seconds;
    std::uint32_t nanoseconds;
    std::uint32_t ticks;
  } cases[] = {
      {0, 0, 0},
      {0, 54925493, 0},  // just before 65536/1193180 s
      {0, 54925494, 1},
      {54, 950000000, 1000},
      {43200, 0, 786520},  // noon
      {86399, 997000000, 1573039},
      {86399, 999000000, 1573039},  // the formula gives 1573040 in the last 2 ms
      {86400, 0, 1573039},          // a leap second
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ticks_of_day(c.seconds, c.nanoseconds), c.ticks)
        << c.seconds << " s " << c.nanoseconds << " ns";
  }
}

// Moments past the 32-bit second count: 2038-01-19 03:14:08 UTC is 2^31 s, the year 2106
// passes 2^32 s. A clock that kept 32-bit seconds would wrap or fail there.
TEST(LocalTicks, TimesOfDayPast2038) {
  const char* saved = std::getenv("TZ");
  const std::string old_zone = saved != nullptr ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const struct {
    std::int64_t seconds;
    std::uint32_t nanoseconds;
    std::uint32_t ticks;
  } cases[] = {
      {2147483647, 0, 212050},          // 2038-01-19 03:14:07, the last 32-bit second
      {2147483648, 0, 212069},          // one second later
      {4102444854, 950000000, 1000},    // 2100-01-01 00:00:54.95
      {4294967350, 950000000, 425138},  // 2106-02-07 06:29:10.95, past 2^32 s
      {8589934592, 0, 848276},          // 2242-03-16 12:56:32
  };
  for (const auto& c : cases) {
    EXPECT_EQ(local_ticks(c.seconds, c.nanoseconds), c.ticks) << c.seconds << " s";
  }
  if (saved != nullptr) {
    ::setenv("TZ", old_zone.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

class RealDisk : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir_.path(name); }

  testing::TemporaryDirectory dir_{"disk"};
  PosixFileSystem fs_;
};

// The first failing call of `calls` on a file opened by `open`, or 0 when none fails.
int failing_call(PosixFileSystem& fs, const std::function<int(int&)>& open,
                 const std::function<int(int)>& calls) {
  int handle = -1;
  if (const int code = open(handle); code != 0) {
    return code;
  }
  const int code = calls(handle);
  fs.close(handle);
  return code;
}

// What a failing call of the real file system becomes: the DOS extended code that the seam
// gives, and the run-time error that the program then reports.
TEST_F(RealDisk, FailingCallsGiveTheProgramsErrorNumbers) {
  std::filesystem::create_directory(path("dir"));
  testing::write_file(path("file"), "text\r\n");
  std::filesystem::create_symlink(path("loop"), path("loop"));
  const std::string too_long = path(std::string(300, 'n').c_str());
  const auto reading = [this](const std::string& name) {
    return [this, name](int& handle) { return fs_.open_read(name, handle); };
  };
  const auto creating = [this](const std::string& name) {
    return [this, name](int& handle) { return fs_.create(name, handle); };
  };
  const auto nothing = [](int) { return 0; };
  const auto read_block = [this](int handle) {
    unsigned char block[128];
    std::size_t got = 0;
    return fs_.read(handle, block, sizeof block, got);
  };
  const auto write_byte = [this](int handle) {
    const unsigned char byte = 'x';
    std::size_t put = 0;
    return fs_.write(handle, &byte, 1, put);
  };
  const auto close_twice = [this](int handle) {
    fs_.close(handle);
    return fs_.close(handle);
  };
  const struct {
    const char* what;
    std::function<int(int&)> open;
    std::function<int(int)> calls;
    int code;
    std::uint32_t error;
  } cases[] = {
      {"a missing file", reading(path("missing")), nothing, 2, 53},
      {"a missing directory", creating(path("nowhere/out")), nothing, 2, 53},
      {"a file taken for a directory", reading(path("file/inside")), nothing, 3, 76},
      {"a name longer than the file system allows", reading(too_long), nothing, 3, 76},
      {"a link that leads to itself", reading(path("loop")), nothing, 3, 76},
      {"a directory opened for writing", creating(path("dir")), nothing, 5, 75},
      {"a directory read", reading(path("dir")), read_block, 5, 75},
      {"a file opened for reading written", reading(path("file")), write_byte, 6, 51},
      {"a handle closed twice", reading(path("file")), close_twice, 6, 51},
  };
  for (const auto& c : cases) {
    const int code = failing_call(fs_, c.open, c.calls);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(error_number_for_code(code), c.error) << c.what;
  }
}

// Root may write any file whatever its mode, so this case needs an ordinary account.
TEST_F(RealDisk, ReadOnlyFileCannotBeWritten) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "running as root, who may write a read-only file";
  }
  testing::write_file(path("kept"), "kept\r\n");
  std::filesystem::permissions(path("kept"), std::filesystem::perms::owner_read);
  int handle = -1;
  EXPECT_EQ(fs_.open_write(path("kept"), handle), 5);
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("kept"), TEST_HERE); }), 75u);
  EXPECT_EQ(testing::read_file(path("kept")), "kept\r\n");
}

TEST_F(RealDisk, WritesAndReadsBackDosLines) {
  {
    FileTable files(fs_);
    TextWriter& writer = files.open_output(2, path("out"), TEST_HERE);
    writer.write_line("&&", "|14", std::string(300, 'x'), TEST_HERE);
    writer.write_line("&", "", TEST_HERE);
    files.close_file(2, TEST_HERE);
  }
  EXPECT_EQ(testing::read_file(path("out")), "|14" + std::string(300, 'x') + "\r\n\r\n");

  FileTable files(fs_);
  TextReader& reader = files.open_input(1, path("out"), TEST_HERE);
  EXPECT_EQ(reader.read_line(TEST_HERE), "|14" + std::string(300, 'x'));
  EXPECT_EQ(reader.read_line(TEST_HERE), "");
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);
}

TEST_F(RealDisk, OutputReplacesAnOldFileWhole) {
  testing::write_file(path("old"), std::string(1000, 'o'));
  FileTable files(fs_);
  files.open_output(2, path("old"), TEST_HERE).write_line("&", "new", TEST_HERE);
  files.close_file(2, TEST_HERE);
  EXPECT_EQ(std::filesystem::file_size(path("old")), 5u);
}

TEST_F(RealDisk, FailuresGiveTheirNumbers) {
  std::filesystem::create_directory(path("dir"));
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_input(1, path("missing"), TEST_HERE); }), 53u);
  EXPECT_EQ(error_of([&] { files.open_input(1, path("nowhere/file"), TEST_HERE); }), 53u);
  EXPECT_EQ(error_of([&] { files.open_input(1, path("dir"), TEST_HERE); }), 75u);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("dir"), TEST_HERE); }), 75u);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("dir/missing/out"), TEST_HERE); }), 53u);
}

TEST_F(RealDisk, FullDeviceIsAShortWrite) {
  if (::access("/dev/full", W_OK) != 0) {
    GTEST_SKIP() << "no /dev/full here";
  }
  int handle = -1;
  ASSERT_EQ(fs_.open_write("/dev/full", handle), 0);
  TextWriter writer(fs_, handle);
  EXPECT_EQ(error_of([&] { writer.write_line("&", "x", TEST_HERE); }), 61u);
  fs_.close(handle);
}

// A sparse file of 5 GiB takes no room on the disk; its size, the positions in it and its new
// length all need more than 32 bits (and more than 31 for a signed size).
TEST_F(RealDisk, FilesPastFourGigabytesAreReadWrittenAndCut) {
  constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
  const std::string name = path("large");
  testing::write_file(name, "");
  std::filesystem::resize_file(name, 5 * GIB);
  int handle = -1;
  ASSERT_EQ(fs_.open_write(name, handle), 0);
  FileId id;
  EXPECT_EQ(fs_.identify_handle(handle, id), 0);
  EXPECT_EQ(fs_.lock_for_writing(handle), 0);
  const unsigned char mark[] = {'e', 'n', 'd'};
  std::size_t put = 0;
  EXPECT_EQ(fs_.seek(handle, 4 * GIB + 1), 0);
  EXPECT_EQ(fs_.write(handle, mark, sizeof mark, put), 0);
  EXPECT_EQ(put, sizeof mark);
  EXPECT_EQ(fs_.set_length(handle, 4 * GIB + 4), 0);
  EXPECT_EQ(fs_.close(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(name), 4 * GIB + 4);

  ASSERT_EQ(fs_.open_read(name, handle), 0);
  EXPECT_EQ(fs_.seek(handle, 4 * GIB), 0);
  unsigned char tail[8] = {};
  std::size_t got = 0;
  EXPECT_EQ(fs_.read(handle, tail, sizeof tail, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail), got), std::string("\0end", 4));
  fs_.close(handle);
  FileId named;
  EXPECT_EQ(fs_.identify_name(name, named), 0);
  EXPECT_EQ(named, id);
  NameFacts facts;
  EXPECT_EQ(fs_.look_up_name(name, facts), 0);
  EXPECT_EQ(facts.kind, NameKind::regular_file);
}

// ---- Calls for a live board ----------------------------------------------------------

// Asked as a reader would: a descriptor opened for reading can ask, though it cannot take a
// write lock itself.
bool held_elsewhere(const std::string& name) {
  const int other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  const bool held = ::fcntl(other, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK;
  ::close(other);
  return held;
}

TEST_F(RealDisk, LockIsHeldUntilTheHandleIsClosed) {
  int handle = -1;
  ASSERT_EQ(fs_.create(path("screen"), handle), 0);
  EXPECT_FALSE(held_elsewhere(path("screen")));
  EXPECT_EQ(fs_.lock_for_writing(handle), 0);
  EXPECT_TRUE(held_elsewhere(path("screen")));
  EXPECT_EQ(fs_.close(handle), 0);
  EXPECT_FALSE(held_elsewhere(path("screen")));
}

TEST_F(RealDisk, LinksShareTheIdOfTheirFile) {
  testing::write_file(path("file"), "a");
  testing::write_file(path("other"), "a");
  std::filesystem::create_hard_link(path("file"), path("hard"));
  std::filesystem::create_symlink("file", path("soft"));
  FileId file;
  ASSERT_EQ(fs_.identify_name(path("file"), file), 0);
  for (const char* name : {"hard", "soft", "other"}) {
    FileId id;
    ASSERT_EQ(fs_.identify_name(path(name), id), 0) << name;
    EXPECT_EQ(id == file, std::string(name) != "other") << name;
  }
  int handle = -1;
  ASSERT_EQ(fs_.open_read(path("soft"), handle), 0);
  FileId opened;
  EXPECT_EQ(fs_.identify_handle(handle, opened), 0);
  EXPECT_EQ(opened, file);
  fs_.close(handle);
  FileId missing;
  EXPECT_EQ(fs_.identify_name(path("missing"), missing), CODE_FILE_NOT_FOUND);
}

// The kind alone, told by one lstat, is the kind that the whole look-up tells, its code too.
TEST_F(RealDisk, KindAloneIsTheKindOfTheWholeLookUp) {
  testing::write_file(path("file"), "a");
  std::filesystem::create_directory(path("dir"));
  std::filesystem::create_symlink("file", path("link"));
  std::filesystem::create_symlink("missing", path("dangling"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  for (const std::string& name :
       {path("file"), path("dir"), path("link"), path("dangling"), path("fifo"), path("missing"),
        path("file/inside"), std::string("/dev/null"), std::string(5000, 'n')}) {
    SCOPED_TRACE(name.substr(0, 80));
    NameFacts facts;
    const int code = fs_.look_up_name(name, facts);
    NameKind kind = NameKind::other;
    EXPECT_EQ(fs_.look_up_kind(name, kind), code);
    EXPECT_EQ(kind, facts.kind);
  }
  NameKind kind = NameKind::missing;
  ASSERT_EQ(fs_.look_up_kind(path("link"), kind), 0);
  EXPECT_EQ(kind, NameKind::symbolic_link);
}

// ---- Board files -------------------------------------------------------------------------

// What open_board_file makes of each kind of name, as the account the test runs as; links
// of another account need root to be made and are tried in LinkOfAnotherAccountIsRefused.
TEST_F(RealDisk, BoardFileIsARegularFileOrTheNullDevice) {
  testing::write_file(path("file"), "text\r\n");
  std::filesystem::create_directory(path("dir"));
  std::filesystem::create_symlink("file", path("own"));
  std::filesystem::create_symlink("own", path("chain"));
  std::filesystem::create_symlink(path("dir"), path("dirlink"));
  testing::write_file(path("dir/inner"), "inner\r\n");
  std::filesystem::create_symlink("missing", path("dangling"));
  std::filesystem::create_symlink("loop", path("loop"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(path("fifo"), path("fifolink"));
  const struct {
    const char* what;
    std::string name;
    BoardOpen how;
    int code;
  } cases[] = {
      {"a regular file", path("file"), BoardOpen::read, 0},
      {"a link of the account's own", path("own"), BoardOpen::write, 0},
      {"a chain of the account's own links", path("chain"), BoardOpen::read, 0},
      {"a file under a linked directory", path("dirlink/inner"), BoardOpen::read, 0},
      {"the null device", "/dev/null", BoardOpen::write, 0},
      {"the null device, read", "/dev/null", BoardOpen::read, 0},
      {"a missing file", path("missing"), BoardOpen::read, CODE_FILE_NOT_FOUND},
      {"a link that leads to itself", path("loop"), BoardOpen::read, CODE_PATH_NOT_FOUND},
      {"a file taken for a directory", path("file/inside"), BoardOpen::read, CODE_PATH_NOT_FOUND},
      {"a directory", path("dir"), BoardOpen::write, 5},
      {"a directory, read", path("dirlink"), BoardOpen::read, 5},
      {"a FIFO, read", path("fifo"), BoardOpen::read, CODE_NOT_A_FILE},
      {"a FIFO, written", path("fifolink"), BoardOpen::write, CODE_NOT_A_FILE},
      {"a device that never ends", "/dev/zero", BoardOpen::read, CODE_NOT_A_FILE},
      {"a device that is always full", "/dev/full", BoardOpen::write, CODE_NOT_A_FILE},
  };
  for (const auto& c : cases) {
    int handle = -1;
    EXPECT_EQ(fs_.open_board_file(c.name, c.how, handle), c.code) << c.what;
    if (c.code == 0) {
      EXPECT_EQ(fs_.close(handle), 0) << c.what;
    }
  }
  // An open of the account's own dangling link creates the file it names, as create does.
  int handle = -1;
  ASSERT_EQ(fs_.open_board_file(path("dangling"), BoardOpen::write, handle), CODE_FILE_NOT_FOUND);
  ASSERT_EQ(fs_.open_board_file(path("dangling"), BoardOpen::create, handle), 0);
  fs_.close(handle);
  EXPECT_TRUE(std::filesystem::is_regular_file(path("missing")));
  EXPECT_TRUE(std::filesystem::is_symlink(path("dangling")));
}

// Standard input on a pipe that nobody writes, reached through /dev/stdin: the descriptor's
// link in /proc names no path, and the kernel says where it leads.
TEST_F(RealDisk, StandardInputOnAPipeIsNoBoardFile) {
  int pipe_ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string input = "/proc/self/fd/" + std::to_string(pipe_ends[0]);
  int handle = -1;
  EXPECT_EQ(fs_.open_board_file(input, BoardOpen::read, handle), CODE_NOT_A_FILE);
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
}

// Made by root with lchown(2), as an account that can write the board's directory leaves
// them; the test skips when it cannot give a link away.
TEST_F(RealDisk, LinkOfAnotherAccountIsRefused) {
  constexpr uid_t OTHER = 65534;  // nobody
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a link to another account";
  }
  testing::write_file(path("secret"), "root only\r\n");
  std::filesystem::create_directory(path("dir"));
  testing::write_file(path("dir/inner"), "inner\r\n");
  const auto give_away = [this](const char* target, const char* link) {
    std::filesystem::create_symlink(target, path(link));
    ASSERT_EQ(::lchown(path(link).c_str(), OTHER, OTHER), 0);
  };
  give_away(path("secret").c_str(), "planted");
  give_away(path("dir").c_str(), "planted_dir");
  give_away("nowhere", "planted_dangling");
  std::filesystem::create_symlink(path("planted"), path("own_to_planted"));
  const struct {
    const char* what;
    std::string name;
    BoardOpen how;
  } cases[] = {
      {"the name itself", path("planted"), BoardOpen::read},
      {"the name itself, written", path("planted"), BoardOpen::write},
      {"a directory on the way", path("planted_dir/inner"), BoardOpen::read},
      {"a dangling link that a create would follow", path("planted_dangling"), BoardOpen::create},
      {"a link that an own link leads to", path("own_to_planted"), BoardOpen::write},
  };
  for (const auto& c : cases) {
    int handle = -1;
    EXPECT_EQ(fs_.open_board_file(c.name, c.how, handle), CODE_LINK_REFUSED) << c.what;
  }
  EXPECT_EQ(testing::read_file(path("secret")), "root only\r\n");
  EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
  // A link of root's, /dev/stdin's kind, is followed whoever runs.
  ASSERT_EQ(::lchown(path("own_to_planted").c_str(), 0, 0), 0);
  std::filesystem::create_symlink(path("secret"), path("roots"));
  int handle = -1;
  EXPECT_EQ(fs_.open_board_file(path("roots"), BoardOpen::read, handle), 0);
  fs_.close(handle);
}

// The tests' memory file system stands in for this one: told what look_up_name tells of a
// name, it refuses to open it as this one does.
TEST_F(RealDisk, MemoryFileSystemRefusesWhatThisOneRefuses) {
  testing::write_file(path("file"), "text\r\n");
  std::filesystem::create_directory(path("dir"));
  std::filesystem::create_symlink("file", path("own"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink(path("fifo"), path("fifolink"));
  std::vector<std::pair<std::string, BoardOpen>> cases = {
      {path("file"), BoardOpen::read},      {path("own"), BoardOpen::write},
      {"/dev/null", BoardOpen::write},      {path("dir"), BoardOpen::read},
      {path("dir"), BoardOpen::create},     {path("fifo"), BoardOpen::read},
      {path("fifolink"), BoardOpen::write}, {"/dev/zero", BoardOpen::read},
  };
  if (::geteuid() == 0) {
    std::filesystem::create_symlink(path("file"), path("planted"));
    ASSERT_EQ(::lchown(path("planted").c_str(), 65534, 65534), 0);
    cases.emplace_back(path("planted"), BoardOpen::read);
  }
  testing::MemoryFileSystem memory;
  memory.account = static_cast<std::uint32_t>(::geteuid());
  for (const auto& [name, how] : cases) {
    NameFacts facts;
    ASSERT_EQ(fs_.look_up_name(name, facts), 0) << name;
    memory.set_kind(name, facts);
    if (facts.leads_to == NameKind::regular_file || facts.null_device) {
      memory.add_file(name, "");
    }
    int real = -1;
    int stand_in = -1;
    const int code = fs_.open_board_file(name, how, real);
    EXPECT_EQ(memory.open_board_file(name, how, stand_in), code) << name;
    if (code == 0) {
      fs_.close(real);
    }
  }
}

// A screen reader's flock(2), shared or exclusive, is another kind of lock: the run takes
// its own at once. A second writer still waits, as another run must.
TEST_F(RealDisk, ReadersLockHoldsNoWriter) {
  testing::write_file(path("screen"), "old\r\n");
  const int reader = ::open(path("screen").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  for (const int kind : {LOCK_SH, LOCK_EX}) {
    ASSERT_EQ(::flock(reader, kind), 0);
    int handle = -1;
    ASSERT_EQ(fs_.open_write(path("screen"), handle), 0);
    EXPECT_EQ(fs_.lock_for_writing(handle), 0);
    EXPECT_TRUE(held_elsewhere(path("screen")));
    fs_.close(handle);
    ::flock(reader, LOCK_UN);
  }
  ::close(reader);
}

// A screen opened by the board-file rule takes its turn by the lock file beside it, which the
// run makes with the screen's write bits alone and holds until the screen is closed; a
// reader's read lock on the screen itself, through a descriptor it may only read, keeps no
// writer waiting.
TEST_F(RealDisk, ScreenTakesItsTurnByTheLockFileBesideIt) {
  testing::write_file(path("screen"), "old\r\n");
  std::filesystem::permissions(
      path("screen"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                          std::filesystem::perms::others_read);
  const int reader = ::open(path("screen").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct flock read_lock {};
  read_lock.l_type = F_RDLCK;
  read_lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(reader, F_OFD_SETLK, &read_lock), 0);
  int handle = -1;
  ASSERT_EQ(fs_.open_board_file(path("screen"), BoardOpen::write, handle), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fs_.lock_for_writing(handle), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(held_elsewhere(path("quorlith.lck")));
  EXPECT_EQ(std::filesystem::status(path("quorlith.lck")).permissions(),
            std::filesystem::perms::owner_write | std::filesystem::perms::group_write);
  EXPECT_EQ(testing::read_file(path("quorlith.lck")), "");
  EXPECT_EQ(fs_.close(handle), 0);
  EXPECT_FALSE(held_elsewhere(path("quorlith.lck")));
  ::close(reader);
}

// Where the directory takes no new file, the screen's own lock is all a run has. Root may add
// a file anywhere, so under root the run is the account nobody's, in a child of its own.
TEST_F(RealDisk, DirectoryThatTakesNoNewFileLeavesTheScreenItsOwnLock) {
  constexpr uid_t OTHER = 65534;  // nobody
  const bool root = ::geteuid() == 0;
  std::filesystem::create_directory(path("closed"));
  testing::write_file(path("closed/screen"), "old\r\n");
  if (root) {
    ASSERT_EQ(::chown(path("closed/screen").c_str(), OTHER, OTHER), 0);
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  }
  std::filesystem::permissions(
      path("closed"), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  const std::string screen = path("closed/screen");
  // 0 when the screen opens, locks and stays locked without a lock file; the failing step
  // otherwise.
  const auto write_locked = [&screen](PosixFileSystem& fs) {
    int handle = -1;
    if (fs.open_board_file(screen, BoardOpen::write, handle) != 0) {
      return 1;
    }
    const int locked = fs.lock_for_writing(handle);
    const bool held = held_elsewhere(screen);
    fs.close(handle);
    return locked != 0 ? 2 : !held ? 3 : 0;
  };
  int outcome = -1;
  if (!root) {
    std::filesystem::permissions(
        path("closed"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    outcome = write_locked(fs_);
  } else {
    const pid_t child = ::fork();
    if (child == 0) {
      PosixFileSystem fs;
      ::_exit(::setgid(OTHER) != 0 || ::setuid(OTHER) != 0 ? 9 : write_locked(fs));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    outcome = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  EXPECT_EQ(outcome, 0);
  EXPECT_FALSE(std::filesystem::exists(path("closed/quorlith.lck")));
  std::filesystem::permissions(path("closed"), std::filesystem::perms::owner_all);
}

// A file with a second name is written only where no other account could have made that name.
TEST_F(RealDisk, SecondNameWhereAnotherAccountMayWriteIsRefused) {
  constexpr uid_t OTHER = 65534;  // nobody
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a directory to another account";
  }
  testing::write_file(path("secret"), "root only\r\n");
  for (const char* directory : {"open", "mine"}) {
    std::filesystem::create_directory(path(directory));
  }
  ASSERT_EQ(::chown(path("open").c_str(), OTHER, OTHER), 0);
  std::filesystem::create_hard_link(path("secret"), path("open/screen"));
  std::filesystem::create_hard_link(path("secret"), path("mine/screen"));
  int handle = -1;
  EXPECT_EQ(fs_.open_board_file(path("open/screen"), BoardOpen::write, handle), CODE_LINK_REFUSED);
  // Read, it harms nothing; a new file there has one name.
  ASSERT_EQ(fs_.open_board_file(path("open/screen"), BoardOpen::read, handle), 0);
  fs_.close(handle);
  ASSERT_EQ(fs_.open_board_file(path("open/new"), BoardOpen::create, handle), 0);
  fs_.close(handle);
  ASSERT_EQ(fs_.open_board_file(path("mine/screen"), BoardOpen::write, handle), 0);
  fs_.close(handle);
  EXPECT_EQ(testing::read_file(path("secret")), "root only\r\n");
}

// Run with no process at the FIFO's other end: an open that waited would never return.
TEST_F(RealDisk, FifoWithNobodyAtTheOtherEndDoesNotHoldTheOpen) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  int handle = -1;
  ASSERT_EQ(fs_.open_read(path("fifo"), handle), 0);
  EXPECT_EQ(::fcntl(handle, F_GETFL) & O_NONBLOCK, 0);  // reads wait as on any file
  unsigned char byte = 0;
  std::size_t got = 1;
  EXPECT_EQ(fs_.read(handle, &byte, 1, got), 0);
  EXPECT_EQ(got, 0u);
  fs_.close(handle);
  EXPECT_EQ(fs_.open_write(path("fifo"), handle), CODE_DEVICE_NOT_READY);
  EXPECT_EQ(extended_code_for_errno(ENXIO, true), CODE_DEVICE_NOT_READY);
}

// In a child of its own, since it changes the process it runs in.
TEST(PrepareHostProcess, IgnoresPipeAndSizeSignalsAndFillsClosedDescriptors) {
  struct stat null_device {};
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(STDIN_FILENO);
    ::close(STDERR_FILENO);
    prepare_host_process();
    int failures = 0;
    for (const int fd : {STDIN_FILENO, STDERR_FILENO}) {
      struct stat status {};
      failures += ::fstat(fd, &status) != 0 || status.st_rdev != null_device.st_rdev ? 1 : 0;
    }
    failures += (::fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY ? 1 : 0;
    failures += (::fcntl(STDERR_FILENO, F_GETFL) & O_ACCMODE) != O_WRONLY ? 1 : 0;
    for (const int signal_number : {SIGPIPE, SIGXFSZ}) {
      struct sigaction action {};
      failures +=
          ::sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler != SIG_IGN ? 1 : 0;
    }
    ::_exit(failures);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed in the child";
}

}  // namespace
}  // namespace quorlith
