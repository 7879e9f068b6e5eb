// The kit's programs on Windows, started as a sysop starts them: folder and file names outside
// the ANSI code page, and device names where a folder or an input belongs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

// "Board" in Chinese and in Greek: no Western code page holds either.
const std::string UNICODE_FOLDER = "\xe5\xb8\x83\xe5\x91\x8a\xe6\x9d\xbf \xce\xa0\xce\xaf\xce\xbd";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

class Win32Programs : public ::testing::Test {
 protected:
  // A board with every input, so the check has things to say of the display files it lacks.
  std::string make_board(const std::string& name) const {
    const std::filesystem::path board = root_.path() / std::filesystem::u8path(name);
    std::filesystem::create_directory(board);
    write_file(board / "vpq.txt", dos_lines({"1", "Fortune of the day", "-=-"}));
    write_file(board / "fortunes.dat", dos_lines({"1", "*", "#1", "Still waters run deep.", "*"}));
    write_file(board / "info.bbs", dos_lines({"Welcome", "*"}));
    write_file(board / "wisdom", "Haste makes waste.\n%\nLook before you leap.\n%\n");
    return root_.path().string() + "\\" + name;
  }
  ProcessRun run(const std::vector<std::string>& command) const {
    return run_process(root_.path().string(), command, captures_.path("run"));
  }

  TemporaryDirectory root_{"programs"};
  TemporaryDirectory captures_{"captures"};
};

// Each tool says of the folder with the Chinese name what it says of one with a plain name.
TEST_F(Win32Programs, ToolsTakeFolderNamesOutsideTheCodePage) {
  const std::string plain = make_board("plain");
  const std::string wide = make_board(UNICODE_FOLDER);
  const struct {
    const char* what;
    std::vector<std::string> (*command)(const std::string& board);
  } cases[] = {
      {"check",
       [](const std::string& board) -> std::vector<std::string> {
         return {QUORLITH_CHECK_BINARY, board};
       }},
      {"show",
       [](const std::string& board) -> std::vector<std::string> {
         return {QUORLITH_SHOW_BINARY, "--no-clear", board + "\\fortunes.dat"};
       }},
      {"import",
       [](const std::string& board) -> std::vector<std::string> {
         return {QUORLITH_IMPORT_BINARY, "-o", board + "\\imported.dat", board + "\\wisdom"};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessRun expected = run(c.command(plain));
    const ProcessRun got = run(c.command(wide));
    EXPECT_EQ(got.status, expected.status);
    EXPECT_EQ(got.out, replaced(expected.out, "plain", UNICODE_FOLDER));
    EXPECT_EQ(got.err, replaced(expected.err, "plain", UNICODE_FOLDER));
  }
  EXPECT_EQ(read_file(std::filesystem::u8path(wide + "\\imported.dat")),
            replaced(read_file(plain + "\\imported.dat"), "plain", UNICODE_FOLDER));
  EXPECT_FALSE(read_file(plain + "\\imported.dat").empty());
}

// A device is no board folder, whatever capitals or directory it is given with.
TEST_F(Win32Programs, ADeviceGivenForTheBoardIsNoFolder) {
  for (const std::string device : {"CON", "NUL", "com1", "sub\\PRN", "\\\\.\\NUL"}) {
    const ProcessRun got = run({QUORLITH_CHECK_BINARY, device});
    EXPECT_EQ(got.status, 2) << device;
    EXPECT_EQ(output_lines(got.err).at(0),
              "quorlith-check: cannot enter " + device + ": error 76 (path not found)");
  }
}

// A device name given as an input is refused by the name alone, in any folder and in any
// case, before anything is opened: no serial port holds the tool, and CON reads no console.
TEST_F(Win32Programs, ADeviceGivenAsAnInputIsRefused) {
  for (const std::string device : {"COM1", "AUX", "CON", "sub\\com2"}) {
    const ProcessRun shown = run({QUORLITH_SHOW_BINARY, device});
    EXPECT_EQ(shown.status, 1) << device;
    EXPECT_EQ(shown.err, "quorlith-show: " + device + " is a device; it is not shown\n");
    const ProcessRun imported = run({QUORLITH_IMPORT_BINARY, "-o", "new.dat", device});
    EXPECT_EQ(imported.status, 1) << device;
    EXPECT_EQ(imported.err, "quorlith-import: " + device + " is a device; nothing is written\n");
  }
}

}  // namespace
}  // namespace quorlith::testing
