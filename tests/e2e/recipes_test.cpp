// The recipes that the README and the manual page give sysops, run as they stand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/board.h"
#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

const std::string RECIPE = std::string(QUORLITH_SOURCE_DIR) + "/examples/hooks/fresh-screens.sh";

// PATH with the directory of the built program first, as a sysop's install would have it.
RunOptions with_program_on_path() {
  const std::string directory = std::filesystem::path(QUORLITH_BINARY).parent_path().string();
  const char* path = std::getenv("PATH");
  RunOptions options;
  options.environment.emplace_back("PATH", directory + ":" + (path != nullptr ? path : ""));
  return options;
}

void set_up_board(const TemporaryDirectory& board) {
  board.write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  board.write("fortunes.dat", dos_lines({"1", "*", "#1", "Look before you leap.", "*"}));
  board.write("cookie.asc", "the old screen\r\n");
}

#ifdef _WIN32
#define POSIX_ONLY() GTEST_SKIP() << "the recipe is a POSIX shell script"
#else
// The recipe starts the program by its name, which needs the kernel to run it: a cross
// build's program runs that way only where binfmt_misc hands it to the emulator.
#define POSIX_ONLY()                                                                       \
  if (!cross_emulator().empty()) {                                                         \
    GTEST_SKIP() << "the recipe's shell starts the program by name, without the emulator"; \
  }                                                                                        \
  (void)0
#endif

TEST(Recipes, ScratchDirectoryRunMovesTheNewScreensIntoPlace) {
  POSIX_ONLY();
  const TemporaryDirectory board("board");
  const TemporaryDirectory captures("captures");
  set_up_board(board);
  const ProcessRun run =
      run_host_program(board.path().string(), {"sh", RECIPE, board.path().string()},
                       captures.path("run"), with_program_on_path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(board.read("cookie.asc"), dos_lines({"Header", "-=-", "Look before you leap.", "-=-"}));
  // Nothing of the run is left behind: no scratch directory, no report.
  EXPECT_EQ(board.names(), (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
}

TEST(Recipes, AFailedRunKeepsTheOldScreensAndSaysWhyWithItsExitStatus) {
  POSIX_ONLY();
  const TemporaryDirectory board("board");
  const TemporaryDirectory captures("captures");
  set_up_board(board);
  // A count too large for the program's numbers fails every run, whatever the clock says.
  board.write("fortunes.dat", dos_lines({"1e39", "*", "#1", "Only one entry.", "*"}));
  const ProcessRun run =
      run_host_program(board.path().string(), {"sh", RECIPE, board.path().string()},
                       captures.path("run"), with_program_on_path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(board.read("cookie.asc"), "the old screen\r\n");
  EXPECT_NE(run.out.find("Error 6 at pgm-ctr: 307"), std::string::npos) << run.out;
  EXPECT_EQ(board.names(), (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
}

// A display file of the board that is a link to a directory: the new screen takes the link's
// name, and nothing is put into the directory the link leads to.
TEST(Recipes, ScratchDirectoryRunNeverMovesAScreenIntoALinkedDirectory) {
  POSIX_ONLY();
  const TemporaryDirectory board("board");
  const TemporaryDirectory elsewhere("elsewhere");
  const TemporaryDirectory captures("captures");
  set_up_board(board);
  std::filesystem::remove(board.path("cookie.asc"));
  std::filesystem::create_directory_symlink(elsewhere.path(), board.path("cookie.asc"));
  const ProcessRun run =
      run_host_program(board.path().string(), {"sh", RECIPE, board.path().string()},
                       captures.path("run"), with_program_on_path());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(std::filesystem::is_symlink(board.path("cookie.asc")));
  EXPECT_EQ(board.read("cookie.asc"), dos_lines({"Header", "-=-", "Look before you leap.", "-=-"}));
  EXPECT_TRUE(elsewhere.names().empty());
}

// The hook names the board's files in two lists, the inputs it links into the scratch
// directory and the display files it moves out; both are the board's own, so that a display
// file added to the board is not left behind in the scratch directory.
TEST(Recipes, HookListsEveryInputAndEveryDisplayFileOfTheBoard) {
  std::string inputs = "for f in";
  for (const std::string_view name : INPUT_FILES) {
    inputs += " " + std::string(name);
  }
  std::string displays = "for f in";
  for (const DisplayFile& display : DISPLAY_FILES) {
    displays += " " + std::string(display.name);
  }
  const std::string script = read_file(RECIPE);
  EXPECT_NE(script.find(inputs + "; do\n"), std::string::npos) << inputs;
  EXPECT_NE(script.find(displays + "; do\n"), std::string::npos) << displays;
}

}  // namespace
}  // namespace quorlith::testing
