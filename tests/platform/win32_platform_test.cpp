#include "platform/win32/win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "platform/host_platform.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "support/board.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::error_of;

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

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The board's wait is ten seconds; these runs wait a fraction of one.
constexpr std::uint32_t SHORT_WAIT_MS = 300;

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

bool under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// True when wine runs for the Unix account root. The status is that of the wine server,
// which opens files for the processes of its account and so runs as that account too.
bool wine_runs_as_root() {
  const std::string status = contents("\\\\?\\unix\\proc\\self\\status");
  return status.find("\nUid:\t0\t") != std::string::npos;
}

// wine keeps the read-only attribute in the Unix mode bits, which stop every account but
// root, as the attribute stops every account on Windows.
TEST_F(Win32Disk, AReadOnlyDisplayFileGivesSeventyFive) {
  if (under_wine() && wine_runs_as_root()) {
    GTEST_SKIP() << "wine runs as the Unix account root, whom no mode bits stop";
  }
  std::ofstream(path("read-only"), std::ios::binary) << "x";
  std::filesystem::permissions(path("read-only"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  FileTable files(fs_);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("read-only"), TEST_HERE); }), 75u);
  EXPECT_EQ(contents(path("read-only")), "x");
}

// A file that another program holds open without sharing it for writing is waited for, as a
// locked one is, and gives up with 32, which the table turns into 70; a reader is not kept
// waiting.
TEST_F(Win32Disk, AFileHeldWithoutSharingIsWaitedForAndThenGivesSeventy) {
  std::ofstream(path("held"), std::ios::binary) << "x";
  int held = 0;
  ASSERT_EQ(open_native(path("held"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, held), 0);
  Win32FileSystem fs(SHORT_WAIT_MS);
  int handle = 0;
  EXPECT_EQ(fs.open_read(path("held"), handle), ERROR_SHARING_VIOLATION);
  FileTable files(fs);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of([&] { files.open_output(2, path("held"), TEST_HERE); }), 70u);
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(SHORT_WAIT_MS - 20));
  EXPECT_EQ(fs.close(held), 0);
  EXPECT_EQ(contents(path("held")), "x");
}

// The board showing a screen to a caller lets it go soon: the run goes on and writes it.
TEST_F(Win32Disk, AFileLetGoDuringTheWaitIsWritten) {
  std::ofstream(path("cookie.asc"), std::ios::binary) << "old screen\r\n";
  int shown = 0;
  ASSERT_EQ(open_native(path("cookie.asc"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, shown),
            0);
  std::thread caller_leaves([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    fs_.close(shown);
  });
  Win32FileSystem fs(5000);
  FileTable files(fs);
  const auto start = std::chrono::steady_clock::now();
  files.open_output(2, path("cookie.asc"), TEST_HERE).write_line("&", "new", TEST_HERE);
  const auto waited = std::chrono::steady_clock::now() - start;
  files.close_file(2, TEST_HERE);
  caller_leaves.join();
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_EQ(contents(path("cookie.asc")), "new\r\n");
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

void put_bytes(FileSystem& fs, int handle, const std::string& bytes) {
  std::size_t put = 0;
  ASSERT_EQ(
      fs.write(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), put), 0);
  ASSERT_EQ(put, bytes.size());
}

std::string read_all(FileSystem& fs, int handle) {
  std::string bytes;
  unsigned char block[256];
  std::size_t got = 0;
  while (fs.read(handle, block, sizeof block, got) == 0 && got > 0) {
    bytes.append(reinterpret_cast<const char*>(block), got);
  }
  return bytes;
}

// A second writer waits out the first and gives up with 32; readers go on reading the
// locked file, and the holder goes on writing it.
TEST_F(Win32Disk, ASecondWriterWaitsForTheLockAndThenGivesUp) {
  Win32FileSystem fs(SHORT_WAIT_MS);
  std::ofstream(path("cookie.asc"), std::ios::binary) << "old screen\r\n";
  int first = 0;
  ASSERT_EQ(fs.open_write(path("cookie.asc"), first), 0);
  ASSERT_EQ(fs.lock_for_writing(first), 0);
  put_bytes(fs, first, "new");

  int second = 0;
  ASSERT_EQ(fs.open_write(path("cookie.asc"), second), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(fs.lock_for_writing(second), CODE_SHARING_VIOLATION);
  // The wait is measured in the system's ticks, which may be 16 ms coarse.
  EXPECT_GE(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(SHORT_WAIT_MS - 20));

  int reader = 0;
  ASSERT_EQ(fs.open_read(path("cookie.asc"), reader), 0);
  EXPECT_EQ(read_all(fs, reader), "new screen\r\n");
  EXPECT_EQ(fs.close(reader), 0);

  EXPECT_EQ(fs.close(first), 0);
  EXPECT_EQ(fs.lock_for_writing(second), 0);
  EXPECT_EQ(fs.close(second), 0);
}

// A writer that gets the lock while it waits goes on at once; the run that could not get it
// at all ends with 70 and leaves the file as it was.
TEST_F(Win32Disk, TheLockIsWaitedForAndARunThatCannotGetItGivesSeventy) {
  std::ofstream(path("cookie.asc"), std::ios::binary) << "old screen\r\n";
  Win32FileSystem holder_fs;
  int holder = 0;
  ASSERT_EQ(holder_fs.open_write(path("cookie.asc"), holder), 0);
  ASSERT_EQ(holder_fs.lock_for_writing(holder), 0);

  Win32FileSystem fs(SHORT_WAIT_MS);
  FileTable files(fs);
  EXPECT_EQ(error_of([&] { files.open_output(2, path("cookie.asc"), TEST_HERE); }), 70u);
  EXPECT_EQ(contents(path("cookie.asc")), "old screen\r\n");

  Win32FileSystem patient_fs(5000);
  int waiting = 0;
  ASSERT_EQ(patient_fs.open_write(path("cookie.asc"), waiting), 0);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    holder_fs.close(holder);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(patient_fs.lock_for_writing(waiting), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  release.join();
  EXPECT_GE(waited, std::chrono::milliseconds(90));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
  EXPECT_EQ(patient_fs.close(waiting), 0);
}

TEST_F(Win32Disk, IdsNameTheFileWhateverTheNameOrLink) {
  std::ofstream(path("fortunes.dat"), std::ios::binary) << "1\r\n";
  std::ofstream(path("other"), std::ios::binary) << "1\r\n";
  std::filesystem::create_hard_link(path("fortunes.dat"), path("link"));
  std::filesystem::create_directory(path("dir"));
  int handle = 0;
  ASSERT_EQ(fs_.open_read(path("fortunes.dat"), handle), 0);
  FileId by_handle;
  ASSERT_EQ(fs_.identify_handle(handle, by_handle), 0);
  EXPECT_EQ(fs_.close(handle), 0);

  FileId id;
  ASSERT_EQ(fs_.identify_name(path("fortunes.dat"), id), 0);
  EXPECT_EQ(id, by_handle);
  ASSERT_EQ(fs_.identify_name(path("FORTUNES.DAT"), id), 0);
  EXPECT_EQ(id, by_handle);
  ASSERT_EQ(fs_.identify_name(path("link"), id), 0);
  EXPECT_EQ(id, by_handle);
  ASSERT_EQ(fs_.identify_name(path("other"), id), 0);
  EXPECT_NE(id, by_handle);
  FileId dir;
  EXPECT_EQ(fs_.identify_name(path("dir"), dir), 0);
  EXPECT_NE(dir, by_handle);
  EXPECT_EQ(fs_.identify_name(path("missing"), id), CODE_FILE_NOT_FOUND);
  EXPECT_EQ(fs_.identify_name(path("nowhere\\missing"), id), CODE_PATH_NOT_FOUND);
  // A device holds nothing a run could destroy: its name leads to no file.
  EXPECT_NE(fs_.identify_name("NUL", id), 0);
  ASSERT_EQ(fs_.open_write("NUL", handle), 0);
  EXPECT_EQ(fs_.identify_handle(handle, id), 0);
  EXPECT_NE(id, by_handle);
  EXPECT_EQ(fs_.close(handle), 0);
}

// A display file that a hard link makes one of the run's inputs is refused, not emptied.
TEST_F(Win32Disk, ADisplayFileLinkedToAnInputGivesSeventy) {
  std::ofstream(path("fortunes.dat"), std::ios::binary) << "1\r\n*\r\nA\r\n*\r\n";
  std::filesystem::create_hard_link(path("fortunes.dat"), path("cookie.asc"));
  FileTable files(fs_);
  const std::string input = path("FORTUNES.DAT");
  const std::array<std::string_view, 1> inputs = {input};
  EXPECT_EQ(error_of([&] { files.open_output(2, path("cookie.asc"), TEST_HERE, inputs); }), 70u);
  EXPECT_EQ(contents(path("fortunes.dat")), "1\r\n*\r\nA\r\n*\r\n");
}

TEST_F(Win32Disk, NewFilesGetUnpredictableNamesBesideTheTarget) {
  DirectoryCalls& calls = host_directory_calls();
  int first = 0;
  int second = 0;
  std::string first_name;
  std::string second_name;
  ASSERT_EQ(calls.create_new(path("fortunes.dat"), first, first_name), 0);
  ASSERT_EQ(calls.create_new(path("fortunes.dat"), second, second_name), 0);
  EXPECT_NE(first_name, second_name);
  const std::filesystem::path made(first_name);
  EXPECT_EQ(made.parent_path(), dir_);
  const std::string base = made.filename().string();
  ASSERT_EQ(base.size(), std::string(".fortunes.dat.").size() + 12 + 4) << base;
  EXPECT_EQ(base.substr(0, 14), ".fortunes.dat.");
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef", 14), 26u) << base;
  EXPECT_EQ(base.substr(26), ".tmp");
  put_bytes(fs_, first, "2\r\n");
  EXPECT_EQ(fs_.close(first), 0);
  EXPECT_EQ(fs_.close(second), 0);
  EXPECT_EQ(contents(first_name), "2\r\n");
  EXPECT_EQ(contents(second_name), "");
  EXPECT_EQ(calls.remove_file(first_name), 0);
  EXPECT_EQ(calls.remove_file(second_name), 0);

  int handle = 0;
  std::string name;
  EXPECT_EQ(calls.create_new(path("nowhere\\fortunes.dat"), handle, name), CODE_PATH_NOT_FOUND);
  EXPECT_EQ(name, "");
}

bool is_read_only(const std::string& name) {
  const DWORD attributes = ::GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The new file takes the old one's read-only attribute, and still replaces it, as a POSIX
// rename replaces a file of mode 0444; a read-only temporary file can still be removed.
TEST_F(Win32Disk, AReplacedFileKeepsItsReadOnlyAttribute) {
  DirectoryCalls& calls = host_directory_calls();
  std::ofstream(path("fortunes.dat"), std::ios::binary) << "old";
  ASSERT_TRUE(::SetFileAttributesA(path("fortunes.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "renamed" : "removed");
    int handle = 0;
    std::string name;
    ASSERT_EQ(calls.create_new(path("fortunes.dat"), handle, name), 0);
    ASSERT_EQ(calls.copy_access(path("fortunes.dat"), handle), 0);
    put_bytes(fs_, handle, "new");
    ASSERT_EQ(fs_.close(handle), 0);
    EXPECT_TRUE(is_read_only(name));
    if (keep) {
      EXPECT_EQ(calls.rename_file(name, path("fortunes.dat"), false), CODE_FILE_EXISTS);
      EXPECT_EQ(contents(path("fortunes.dat")), "old");
      EXPECT_EQ(calls.rename_file(name, path("fortunes.dat"), true), 0);
    } else {
      EXPECT_EQ(calls.remove_file(name), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  EXPECT_EQ(contents(path("fortunes.dat")), "new");
  EXPECT_TRUE(is_read_only(path("fortunes.dat")));
  EXPECT_EQ(calls.remove_file(path("fortunes.dat")), 0);

  // No old file: the new one stays as it was made.
  int handle = 0;
  std::string name;
  ASSERT_EQ(calls.create_new(path("fortunes.dat"), handle, name), 0);
  EXPECT_EQ(calls.copy_access(path("fortunes.dat"), handle), 0);
  EXPECT_EQ(fs_.close(handle), 0);
  EXPECT_FALSE(is_read_only(name));
  EXPECT_EQ(calls.remove_file(name), 0);
}

// A missing or closed standard handle becomes the null device, which takes every write.
TEST(Win32Process, MissingStandardHandlesBecomeTheNullDevice) {
  constexpr DWORD STANDARD[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved[3] = {};
  for (int i = 0; i < 3; ++i) {
    saved[i] = ::GetStdHandle(STANDARD[i]);
  }
  // A handle that was closed: its value is no longer a handle of the process.
  const HANDLE closed = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(closed, nullptr);
  ::CloseHandle(closed);
  // Input first: the null device opened for it may take the closed handle's value.
  ::SetStdHandle(STD_INPUT_HANDLE, closed);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  prepare_host_process();
  const HANDLE now[3] = {::GetStdHandle(STANDARD[0]), ::GetStdHandle(STANDARD[1]),
                         ::GetStdHandle(STANDARD[2])};
  for (int i = 0; i < 3; ++i) {
    ::SetStdHandle(STANDARD[i], saved[i]);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(::GetFileType(now[i]), static_cast<DWORD>(FILE_TYPE_CHAR)) << i;
  }
  DWORD put = 0;
  EXPECT_TRUE(::WriteFile(now[1], "x", 1, &put, nullptr));
  EXPECT_EQ(now[2], saved[2]);  // a working handle stays as it is
  ::CloseHandle(now[0]);
  ::CloseHandle(now[1]);
}

}  // namespace
}  // namespace quorlith
