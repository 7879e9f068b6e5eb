#include "platform/posix/posix_platform.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/run_time_error.h"
#include "support/test_location.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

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

TEST(ExtendedCodeForErrno, MapsFailuresToDosCodes) {
  const struct {
    int error;
    bool writing;
    int code;
  } cases[] = {
      {ENOENT, false, 2}, {ENOTDIR, false, 3}, {ENAMETOOLONG, false, 3}, {ELOOP, false, 3},
      {EMFILE, false, 4}, {ENFILE, false, 4},  {EACCES, false, 5},       {EPERM, true, 5},
      {EISDIR, false, 5}, {ETXTBSY, true, 5},  {EBADF, false, 6},        {ENOMEM, false, 8},
      {EROFS, true, 19},  {EIO, true, 29},     {EIO, false, 30},         {EINVAL, false, 31},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extended_code_for_errno(c.error, c.writing), c.code) << "errno " << c.error;
  }
}

class RealDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorlith-disk-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
  PosixFileSystem fs_;
};

std::uint32_t error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

TEST_F(RealDisk, WritesAndReadsBackDosLines) {
  {
    FileTable files(fs_);
    TextWriter& writer = files.open_output(2, path("out"), TEST_HERE);
    writer.write_line("&&", "|14", std::string(300, 'x'), TEST_HERE);
    writer.write_line("&", "", TEST_HERE);
    files.close_file(2, TEST_HERE);
  }
  std::ifstream in(path("out"), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, "|14" + std::string(300, 'x') + "\r\n\r\n");

  FileTable files(fs_);
  TextReader& reader = files.open_input(1, path("out"), TEST_HERE);
  EXPECT_EQ(reader.read_line(TEST_HERE), "|14" + std::string(300, 'x'));
  EXPECT_EQ(reader.read_line(TEST_HERE), "");
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);
}

TEST_F(RealDisk, OutputReplacesAnOldFileWhole) {
  std::ofstream(path("old"), std::ios::binary) << std::string(1000, 'o');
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
  FileTable files(fs_);
  TextWriter& writer = files.open_output(2, "/dev/full", TEST_HERE);
  EXPECT_EQ(error_of([&] { writer.write_line("&", "x", TEST_HERE); }), 61u);
}

}  // namespace
}  // namespace quorlith
