// quorlith-check as a program: its arguments, what it prints and its exit status, in-process
// on the in-memory platform, and once as the built binary on a real directory.
#include "kit/check_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

// Drives check_tool through a platform whose files, directory calls, process and console are all
// held in memory. A test fills fs, and process.directories where it names a directory, before it
// calls run; afterwards it reads the findings from process.output, the complaints from
// console.text and the verdict from the returned status. platform is built from the four members
// above it, so it has to stay declared last. The closing test puts a faulty board on disk and also
// looks at its files after the run.
struct Tool {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory{fs};
  MemoryProcess process;
  StringConsole console;
  KitPlatform platform{fs, directory, process, console};

  int run(const std::vector<std::string>& args) { return check_tool(platform, args); }
};

TEST(CheckTool, PrintsOneFindingALineAndFailsWhenARunWould) {
  Tool tool;
  tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  tool.fs.add_file("fortunes.dat", fortune_file("2", {{"a"}}));
  tool.process.directories = {"board"};
  EXPECT_EQ(tool.run({"board"}), 1);
  EXPECT_EQ(tool.process.directory, "board");
  const std::string& out = tool.process.output;
  EXPECT_EQ(out.rfind("fortunes.dat:1: The count says 2, the file has 1 entry: entry 2 fails with "
                      "error 62 (read past the end), on ",
                      0),
            0u)
      << out;
  // With a count of 2 and one entry, about half of the draws ask for the missing entry 2, hence
  // 50.0%. The tail is 9 characters with its line feed; the tick figures before it are not
  // compared.
  EXPECT_EQ(out.substr(out.size() - 9), "(50.0%).\n") << out;
  EXPECT_EQ(tool.console.text, "");
}

TEST(CheckTool, SaysNothingAboutAHealthyBoard) {
  Tool tool;
  tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  tool.fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
  EXPECT_EQ(tool.run({}), 0);
  EXPECT_EQ(tool.process.output, "");
  EXPECT_EQ(tool.console.text, "");
}

// Status 2 means the call was refused, apart from 1 for a board on which a run would fail. The
// third case is refused because process.directories is left empty here.
TEST(CheckTool, RefusesBadArguments) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"one", "two"}, {"--verbose"}, {"/nonexistent/board"}, {"--explain"}}) {
    Tool tool;
    EXPECT_EQ(tool.run(args), 2) << args[0];
    EXPECT_EQ(tool.process.output, "") << args[0];
    EXPECT_NE(tool.console.text.find("usage: quorlith-check [DIR]\n"), std::string::npos)
        << tool.console.text;
  }
}

// The bare pair "62 316" must give the same first line as the full report, which is 25 characters
// long with its line feed. A known error with an unknown place, 62 with 999, gets a message of its
// own instead of the usage text.
TEST(CheckTool, ExplainsAReportHoweverTheShellSplitsIt) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--explain", "\nError 62 at pgm-ctr: 316"},
                                             {"--explain", "Error", "62", "at", "pgm-ctr:", "316"},
                                             {"--explain", "62 316"}}) {
    Tool tool;
    EXPECT_EQ(tool.run(args), 0) << args[1];
    EXPECT_EQ(tool.process.output.substr(0, 25), "Error 62 at pgm-ctr: 316\n") << args[1];
    EXPECT_EQ(tool.console.text, "");
  }
  Tool unknown;
  EXPECT_EQ(unknown.run({"--explain", "62 999"}), 2);
  EXPECT_EQ(unknown.process.output, "");
  EXPECT_EQ(unknown.console.text, "quorlith-check: No place of quorlith has the number 999.\n");
}

// The real binary on a real directory: it checks the directory named and writes nothing.
TEST(CheckToolBinary, ChecksTheDirectoryNamedAndChangesNothing) {
  const TemporaryDirectory scratch("check");
  const std::filesystem::path& base = scratch.path();
  // The board lies one level down, so the path handed to run_process is beside it and cannot show
  // up in the listing below.
  const std::filesystem::path board = base / "board";
  std::filesystem::create_directory(board);
  const std::string fortunes = fortune_file("2", {{"a"}});
  const auto write = [&board](const std::string& name, const std::string& bytes) {
    // Binary mode keeps the bytes as given, and the temporary stream closes the file at the end of
    // the statement, before the tool starts.
    std::ofstream(board / name, std::ios::binary) << bytes;
  };
  write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  write("fortunes.dat", fortunes);
  // Run mode 3 writes this file, so it is the one that a test for write access could damage.
  write("cookie.asc", "old screen\r\n");
  const ProcessRun run =
      run_process(base.string(), {QUORLITH_CHECK_BINARY, board.string()}, (base / "run").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("fortunes.dat:1: The count says 2, the file has 1 entry", 0), 0u)
      << run.out;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
  EXPECT_EQ(read_file((board / "cookie.asc").string()), "old screen\r\n");
  EXPECT_EQ(read_file((board / "fortunes.dat").string()), fortunes);
}

}  // namespace
}  // namespace quorlith::testing
