/*
 * Exercises how the Windows file system classifies, resolves and lengthens names, working on real
 * files in a temporary directory. The fixture owns that directory and the file system under test,
 * and its helper gives the resolved directory name from which expected results are built. Lookups
 * return an error code and fill a facts record, so a missing name is a successful lookup with its
 * own kind. The long-path test goes on to create, replace and read a file through the same
 * interfaces, changing the process's current directory for a while and putting it back. A last
 * test looks at the process-wide error mode.
 */
#include "platform/win32/win32_platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/host_platform.h"
#include "runtime/text_files.h"
#include "support/temporary_directory.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

// Turns a kind into a word so that a failed comparison prints something readable. The enum's value
// is the index, so the array has to keep the order of NameKind and grow with it.
const char* kind_name(NameKind kind) {
  constexpr const char* NAMES[] = {"missing", "regular_file",  "directory", "fifo",
                                   "device",  "symbolic_link", "other"};
  return NAMES[static_cast<int>(kind)];
}

class Win32Names : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return directory_.path(name); }
  // The directory as look_up_name resolves it: where the resolved names of its files begin.
  std::string resolved_directory() {
    NameFacts facts;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and so does not compile in a
    // function returning a string. Callers that go on to use the result must check it themselves.
    EXPECT_EQ(fs_.look_up_name(directory_.path().string(), facts), 0);
    return facts.resolved;
  }

  testing::TemporaryDirectory directory_{"names"};
  Win32FileSystem fs_;
};

TEST_F(Win32Names, NamesAreToldForWhatTheyAre) {
  testing::write_file(path("fortunes.dat"), "1\r\n");
  std::filesystem::create_directory(path("screens"));
  const std::string board = resolved_directory();
  // Stops here on an empty name, because back() below has no meaning for an empty string.
  ASSERT_FALSE(board.empty());
  EXPECT_EQ(board.find('\\'), std::string::npos) << board;
  EXPECT_NE(board.back(), '/') << board;
  // Expected names are joined with "/", which is why the directory must come without backslashes
  // or a final slash. A file comes back in its stored capitals, but a device keeps those it was
  // asked for with: com1 gives //./com1.
  const struct {
    std::string name;
    NameKind kind;
    std::string resolved;
  } cases[] = {
      {path("fortunes.dat"), NameKind::regular_file, board + "/fortunes.dat"},
      // The name as it is stored, whatever the capitals it was asked for with.
      {path("FORTUNES.DAT"), NameKind::regular_file, board + "/fortunes.dat"},
      {path("screens"), NameKind::directory, board + "/screens"},
      {path("screens") + "\\..\\fortunes.dat", NameKind::regular_file, board + "/fortunes.dat"},
      {path("missing"), NameKind::missing, ""},
      {path("nowhere\\missing"), NameKind::missing, ""},
      // Device names stand in every directory; none of them is opened to be told.
      {"CON", NameKind::device, "//./CON"},
      {path("NUL"), NameKind::device, "//./NUL"},
      {"com1", NameKind::device, "//./com1"},
      {"\\\\.\\pipe\\quorlith-nobody-listens", NameKind::fifo, "//./pipe/quorlith-nobody-listens"},
  };
  for (const auto& c : cases) {
    NameFacts facts;
    ASSERT_EQ(fs_.look_up_name(c.name, facts), 0) << c.name;
    EXPECT_STREQ(kind_name(facts.kind), kind_name(c.kind)) << c.name;
    // No case here is a symbolic link, so the name and what it leads to are of one kind.
    EXPECT_STREQ(kind_name(facts.leads_to), kind_name(c.kind)) << c.name;
    EXPECT_EQ(facts.resolved, c.resolved) << c.name;
  }
  NameFacts facts;
  // The byte 0xFF occurs nowhere in UTF-8, so this name fails the lookup itself, unlike a missing
  // file, which gives 0.
  EXPECT_NE(fs_.look_up_name("not UTF-8 \xff", facts), 0);
}

TEST_F(Win32Names, ALinkIsToldFromWhereItLeads) {
  testing::write_file(path("elsewhere.ans"), "");
  std::error_code failed;
  std::filesystem::create_symlink(path("elsewhere.ans"), path("cookie.ans"), failed);
  // Making symbolic links can need a privilege on Windows, so a refusal skips the test instead of
  // failing it.
  if (failed) {
    GTEST_SKIP() << "this system makes no symbolic link for this account: " << failed.message();
  }
  // A link to a file that is never made: it is still told as a link, but leads to nothing and has
  // no resolved name.
  std::filesystem::create_symlink(path("gone.ans"), path("ren.asc"));
  const std::string board = resolved_directory();
  NameFacts facts;
  ASSERT_EQ(fs_.look_up_name(path("cookie.ans"), facts), 0);
  EXPECT_STREQ(kind_name(facts.kind), "symbolic_link");
  EXPECT_STREQ(kind_name(facts.leads_to), "regular_file");
  EXPECT_EQ(facts.resolved, board + "/elsewhere.ans");
  ASSERT_EQ(fs_.look_up_name(path("ren.asc"), facts), 0);
  EXPECT_STREQ(kind_name(facts.kind), "symbolic_link");
  EXPECT_STREQ(kind_name(facts.leads_to), "missing");
  EXPECT_EQ(facts.resolved, "");
}

// What create would fail with, asked of the directory alone.
TEST_F(Win32Names, MayCreateAsksTheDirectory) {
  testing::write_file(path("fortunes.dat"), "1\r\n");
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {path("cookie.ans"), 0},
      {path("fortunes.dat"), 0},
      {path("nowhere\\cookie.ans"), CODE_PATH_NOT_FOUND},
      {path("fortunes.dat\\cookie.ans"), CODE_PATH_NOT_FOUND},
      {"cookie.ans", 0},  // the current directory
  };
  // An existing file gives 0 as well, since create may replace it. A file standing where a
  // directory is needed gives the same code as a directory that is not there.
  for (const auto& c : cases) {
    EXPECT_EQ(fs_.may_create(c.name), c.code) << c.name;
  }
  // The question alone must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(path("cookie.ans")));
}

TEST(Win32LongNames, NamesFromTwoHundredAndSixtyCharactersGetTheLongForm) {
  const std::wstring deep(300, L'd');
  // 3 characters of root and 256 of name make 259, the longest that stays as it is; the case with
  // one x more has 260 and gets the prefix.
  const std::wstring short_name = L"C:\\" + std::wstring(256, L's');  // 259 in all
  const struct {
    std::wstring name;
    std::wstring form;
  } cases[] = {
      {L"cookie.ans", L"cookie.ans"},
      {short_name, short_name},
      {short_name + L"x", L"\\\\?\\" + short_name + L"x"},
      {L"C:\\" + deep, L"\\\\?\\C:\\" + deep},
      // The long form is taken as it is, so it is made from the full name.
      {L"C:/board/../" + deep, L"\\\\?\\C:\\" + deep},
      {L"\\\\server\\share\\" + deep, L"\\\\?\\UNC\\server\\share\\" + deep},
      {L"\\\\?\\C:\\" + deep, L"\\\\?\\C:\\" + deep},
      {L"\\\\.\\COM1", L"\\\\.\\COM1"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(long_form(c.name) == c.form) << c.name.size() << " characters";
  }
}

// Creates or replaces a file with the text and closes it. A failed ASSERT leaves this helper only,
// and the calling test goes on.
void put_text(FileSystem& fs, const std::string& name, const std::string& text) {
  int handle = 0;
  ASSERT_EQ(fs.create(name, handle), 0) << name;
  std::size_t put = 0;
  EXPECT_EQ(fs.write(handle, reinterpret_cast<const unsigned char*>(text.data()), text.size(), put),
            0);
  EXPECT_EQ(put, text.size());
  EXPECT_EQ(fs.close(handle), 0);
}

// A board deep in a tree of folders, its full names well past 260 characters, is written,
// looked up and replaced through the seam like any other, and a run inside it finds its files.
TEST_F(Win32Names, ABoardPastTwoHundredAndSixtyCharactersWorks) {
  std::string board = directory_.path().string();
  // CreateDirectoryW makes one level at a time, so the tree is built from the top. Each round adds
  // 61 characters, a separator and 60 letters, and the loop ends once the name is past 300. From
  // 280 characters, say, 280 % 26 is 20, the folder is named with 'u', and the name ends at 341.
  while (board.size() <= 300) {
    board += "\\" + std::string(60, static_cast<char>('a' + board.size() % 26));
    std::wstring wide;
    // The wide form is needed here, as CreateDirectoryW takes no plain name this long unless long
    // paths are enabled.
    ASSERT_EQ(wide_name(board, wide), 0);
    ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr)) << ::GetLastError();
  }
  const std::string cookie = board + "\\cookie.asc";
  put_text(fs_, cookie, "A stitch in time\r\n");
  NameFacts facts;
  ASSERT_EQ(fs_.look_up_name(cookie, facts), 0);
  EXPECT_STREQ(kind_name(facts.leads_to), "regular_file");
  EXPECT_GT(facts.resolved.size(), 300u);
  EXPECT_EQ(fs_.may_create(board + "\\ren.asc"), 0);
  FileId id;
  EXPECT_EQ(fs_.identify_name(cookie, id), 0);
  DirectoryCalls& calls = host_directory_calls();
  int handle = 0;
  std::string made;
  ASSERT_EQ(calls.create_new(cookie, handle, made), 0);
  // Closed before put_text opens the same name again; the new file then replaces the cookie by a
  // rename that is told to overwrite.
  EXPECT_EQ(fs_.close(handle), 0);
  put_text(fs_, made, "saves nine.\r\n");
  EXPECT_EQ(calls.rename_file(made, cookie, true), 0);

  // A run names its files relative to the board, which is its current directory.
  const std::filesystem::path before = std::filesystem::current_path();
  if (host_process().change_directory(board) != 0) {
    GTEST_SKIP() << "this system enters no folder past 260 characters: its long-path setting "
                    "is off";
  }
  FileTable files(fs_);
  std::string line;
  // An exception is caught here so that the lines below still close the file and restore the
  // current directory, which the whole process shares. The line then stays empty and the
  // comparison fails.
  EXPECT_NO_THROW(line = files.open_input(1, "cookie.asc", TEST_HERE).read_line(TEST_HERE));
  // The input is closed before its file is removed at the end.
  files.close_all_files();
  std::filesystem::current_path(before);
  EXPECT_EQ(line, "saves nine.");
  EXPECT_EQ(calls.remove_file(cookie), 0);
}

// With these two flags set, Windows hands critical errors and failed file opens back to the caller
// instead of showing a message box, which would hold up a run with nobody at the screen.
TEST(Win32Process, NoFailureWaitsForABoxToBeClicked) {
  prepare_host_process();
  const UINT mode = ::GetErrorMode();
  EXPECT_NE(mode & SEM_FAILCRITICALERRORS, 0u);
  EXPECT_NE(mode & SEM_NOOPENFILEERRORBOX, 0u);
}

}  // namespace
}  // namespace quorlith
