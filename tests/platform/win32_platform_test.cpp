#include "platform/win32/win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/host_platform.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

// What a sysop sees for a Win32 failure: the DOS extended code it passes as, looked up in the
// file-system error table.
TEST(Win32ErrorCodes, GiveTheRunTimeErrorNumbersOfTheirDosCodes) {
  const struct {
    std::uint32_t error;
    std::uint32_t number;
  } cases[] = {
      {0, 51},                           // failed, no code given
      {ERROR_FILE_NOT_FOUND, 53},        // 2
      {ERROR_PATH_NOT_FOUND, 76},        // 3
      {ERROR_TOO_MANY_OPEN_FILES, 67},   // 4
      {ERROR_ACCESS_DENIED, 75},         // 5
      {ERROR_INVALID_HANDLE, 51},        // 6
      {ERROR_NOT_ENOUGH_MEMORY, 7},      // 8
      {ERROR_OUTOFMEMORY, 7},            // 14: DOS keeps 14 reserved, which would give 68
      {ERROR_NOT_ENOUGH_QUOTA, 7},       // 1816
      {ERROR_WRITE_PROTECT, 70},         // 19
      {ERROR_NOT_READY, 71},             // 21
      {ERROR_CRC, 72},                   // 23
      {ERROR_WRITE_FAULT, 72},           // 29
      {ERROR_READ_FAULT, 72},            // 30
      {ERROR_GEN_FAILURE, 57},           // 31
      {ERROR_SHARING_VIOLATION, 70},     // 32
      {ERROR_LOCK_VIOLATION, 70},        // 33
      {ERROR_HANDLE_DISK_FULL, 75},      // 39, outside a write
      {ERROR_DISK_FULL, 75},             // 112, outside a write
      {ERROR_FILE_EXISTS, 75},           // 80
      {ERROR_ALREADY_EXISTS, 75},        // 183, the same as 80
      {ERROR_INVALID_NAME, 76},          // 123
      {ERROR_BAD_PATHNAME, 76},          // 161
      {ERROR_FILENAME_EXCED_RANGE, 76},  // 206
      {ERROR_DIRECTORY, 76},             // 267
      {ERROR_BAD_NETPATH, 76},           // 53
      {ERROR_NO_UNICODE_TRANSLATION, 76},
      {ERROR_DELETE_PENDING, 75},
      {ERROR_INVALID_PARAMETER, 75},  // 87, and every other code from 34 up
      {0xFFFFFFFFu, 75},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_number_for_code(extended_code_for_system_error(c.error)), c.number)
        << "Win32 error " << c.error;
  }
}

TEST(Win32ErrorCodes, AreTheDosCodesFromOneTo33ButFourteen) {
  for (std::uint32_t error = 1; error <= 33; ++error) {
    if (error != ERROR_OUTOFMEMORY) {
      EXPECT_EQ(extended_code_for_system_error(error), static_cast<int>(error));
    }
  }
  EXPECT_EQ(extended_code_for_system_error(ERROR_ALREADY_EXISTS), CODE_FILE_EXISTS);
  EXPECT_EQ(extended_code_for_system_error(ERROR_FILE_EXISTS), CODE_FILE_EXISTS);
  EXPECT_TRUE(is_disk_full_error(ERROR_DISK_FULL));
  EXPECT_TRUE(is_disk_full_error(ERROR_HANDLE_DISK_FULL));
  EXPECT_FALSE(is_disk_full_error(ERROR_WRITE_FAULT));
}

TEST(Win32Clock, TicksFollowTheLocalTimeOfDay) {
  constexpr std::uint64_t SECOND = 10000000;  // FILETIME counts 100 ns
  constexpr std::uint64_t DAY = 86400 * SECOND;
  const struct {
    std::uint64_t intervals;
    std::uint32_t ticks;
  } cases[] = {
      {0, 0},
      {549254, 0},  // 54.9254 ms, just before 65536/1193180 s
      {549255, 1},
      {43200 * SECOND, 786520},                 // noon of the first day
      {154000 * DAY + 43200 * SECOND, 786520},  // noon of a day in 2022
      {154000 * DAY - 1, 1573039},              // the last interval of a day
      {154000 * DAY, 0},                        // midnight
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ticks_of_local_file_time(c.intervals), c.ticks) << c.intervals;
  }
}

std::uint32_t error_of(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    return error.number;
  }
  return 0;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A directory of its own under the temporary directory for each test.
class Win32Disk : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<unsigned> made{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("quorlith-win32-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(made++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(path("read-only"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  Win32FileSystem fs_;
};

// Binary on the way out and in: CR LF is written as it is, a lone LF is not widened, and
// 0x1A in the data neither ends the file for the reader nor is dropped.
TEST_F(Win32Disk, BytesPassUnchanged) {
  const std::string bytes(
      "A\r\nB\nC\x1a"
      "D\r",
      9);
  int handle = 0;
  ASSERT_EQ(fs_.create(path("out"), handle), 0);
  std::size_t put = 0;
  ASSERT_EQ(
      fs_.write(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), put),
      0);
  EXPECT_EQ(put, bytes.size());
  ASSERT_EQ(fs_.close(handle), 0);
  EXPECT_EQ(contents(path("out")), bytes);

  ASSERT_EQ(fs_.open_read(path("out"), handle), 0);
  unsigned char block[128] = {};
  std::size_t got = 0;
  ASSERT_EQ(fs_.read(handle, block, sizeof block, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), got), bytes);
  ASSERT_EQ(fs_.read(handle, block, sizeof block, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs_.close(handle), 0);
}

// Positions and lengths beyond 4 GiB are not cut to 32 bits. The file is sparse where the
// file system allows it.
TEST_F(Win32Disk, OffsetsAreSixtyFourBit) {
  constexpr std::uint64_t FAR_OUT = (std::uint64_t{1} << 32) + 16;
  int handle = 0;
  ASSERT_EQ(fs_.create(path("big"), handle), 0);
  ASSERT_EQ(fs_.set_length(handle, FAR_OUT + 2), 0);
  ASSERT_EQ(fs_.seek(handle, FAR_OUT), 0);
  const unsigned char data[] = {'o', 'k'};
  std::size_t put = 0;
  ASSERT_EQ(fs_.write(handle, data, 2, put), 0);
  ASSERT_EQ(fs_.close(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(path("big")), FAR_OUT + 2);

  ASSERT_EQ(fs_.open_read(path("big"), handle), 0);
  ASSERT_EQ(fs_.seek(handle, FAR_OUT), 0);
  unsigned char back[4] = {};
  std::size_t got = 0;
  ASSERT_EQ(fs_.read(handle, back, sizeof back, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back), got), "ok");
  EXPECT_EQ(fs_.close(handle), 0);
}

// Emptying an existing display file leaves the position where it was, as on POSIX.
TEST_F(Win32Disk, OutputReplacesAnOldFileWhole) {
  std::ofstream(path("old"), std::ios::binary) << std::string(1000, 'o');
  FileTable files(fs_);
  files.open_output(2, path("old"), TEST_HERE).write_line("&", "new", TEST_HERE);
  files.close_file(2, TEST_HERE);
  EXPECT_EQ(contents(path("old")), "new\r\n");
}

// Windows finds a file whatever the capitals of its name, as DOS did.
TEST_F(Win32Disk, NamesMatchWithoutRegardToCapitals) {
  std::ofstream(path("VPQ.TXT"), std::ios::binary) << "3\r\n";
  FileTable files(fs_);
  EXPECT_EQ(files.open_input(1, path("vpq.txt"), TEST_HERE).read_line(TEST_HERE), "3");
}

TEST_F(Win32Disk, FailuresGiveTheirNumbers) {
  std::filesystem::create_directory(path("dir"));
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_input(1, path("missing"), TEST_HERE); }), 53u);
  // Windows tells a missing directory from a missing file, as DOS did.
  EXPECT_EQ(error_of([&] { files.open_input(1, path("nowhere\\file"), TEST_HERE); }), 76u);
  EXPECT_EQ(error_of([&] { files.open_input(1, path("dir"), TEST_HERE); }), 75u);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("dir"), TEST_HERE); }), 75u);
}

// wine keeps the read-only attribute in the Unix mode bits, which do not stop root.
bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST_F(Win32Disk, AReadOnlyDisplayFileGivesSeventyFive) {
  if (under_wine()) {
    GTEST_SKIP() << "wine lets root write a read-only file";
  }
  std::ofstream(path("read-only"), std::ios::binary) << "x";
  std::filesystem::permissions(path("read-only"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("read-only"), TEST_HERE); }), 75u);
  EXPECT_EQ(contents(path("read-only")), "x");
}

// A file that another process holds open without sharing cannot be opened: 32, which the
// table turns into 70.
TEST_F(Win32Disk, AFileHeldWithoutSharingGivesSeventy) {
  std::ofstream(path("held"), std::ios::binary) << "x";
  int held = 0;
  ASSERT_EQ(open_native(path("held"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, held), 0);
  int handle = 0;
  EXPECT_EQ(fs_.open_read(path("held"), handle), ERROR_SHARING_VIOLATION);
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("held"), TEST_HERE); }), 70u);
  EXPECT_EQ(fs_.close(held), 0);
}

TEST_F(Win32Disk, RenameReplacesOnlyWhenAskedTo) {
  std::ofstream(path("new"), std::ios::binary) << "new";
  std::ofstream(path("old"), std::ios::binary) << "old";
  DirectoryCalls& calls = host_directory_calls();
  EXPECT_EQ(calls.rename_file(path("new"), path("old"), false), CODE_FILE_EXISTS);
  EXPECT_EQ(contents(path("old")), "old");
  EXPECT_EQ(contents(path("new")), "new");
  EXPECT_EQ(calls.rename_file(path("new"), path("old"), true), 0);
  EXPECT_EQ(contents(path("old")), "new");
  EXPECT_FALSE(std::filesystem::exists(path("new")));
  EXPECT_EQ(calls.remove_file(path("old")), 0);
  EXPECT_EQ(calls.remove_file(path("old")), CODE_FILE_NOT_FOUND);
}

// Console lines end in LF alone, with no C runtime in the way to make it CR LF.
TEST_F(Win32Disk, ConsoleLinesAreWrittenAsBytes) {
  int handle = 0;
  ASSERT_EQ(fs_.create(path("console"), handle), 0);
  const HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_TRUE(::SetStdHandle(STD_ERROR_HANDLE, native_handle(handle)));
  Win32Console console;
  console.write_line("Error 53 at pgm-ctr: 1");
  console.write(
      "\x1a"
      "A\n");
  console.write_line(std::string(300, 'x'));
  ::SetStdHandle(STD_ERROR_HANDLE, saved);
  ASSERT_EQ(fs_.close(handle), 0);
  EXPECT_EQ(contents(path("console")),
            "Error 53 at pgm-ctr: 1\n\x1a"
            "A\n" +
                std::string(300, 'x') + "\n");
}

}  // namespace
}  // namespace quorlith
