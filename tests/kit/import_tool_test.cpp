// quorlith-import as a tool: its command line, its standard input and console, and the files
// it leaves, run in-process over the in-memory file system; then twice as a real program,
// where what it writes must be what quorlith shows, and where a real write fails.
#include "kit/import_tool.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#endif

#include <string>
#include <vector>

#include "program/plain_cookie.h"
#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

const std::string PROVERB = "Still waters\n\trun deep.\n%\n";
const std::string USAGE =
    "usage: quorlith-import [-o FILE] [--force] [--width N] [--lines N] [--rot13] "
    "[FILE...]\n";
// The entries go to the first new file beside the target, the whole fortune file to the
// second, which becomes the target.
const std::string ENTRIES = ".fortunes.dat.1.tmp";
const std::string TEMPORARY = ".fortunes.dat.2.tmp";

// The tool's process in memory, over the file system of `board` so that the program's own
// code can read what the tool wrote.
struct ImportTool {
  explicit ImportTool(Board& on) : board(on) {}
  int run(const std::vector<std::string>& args) { return import_tool(platform, args); }

  Board& board;
  MemoryDirectoryCalls directory{board.fs};
  MemoryProcess process;
  StringConsole console;
  KitPlatform platform{board.fs, directory, process, console};
};

std::string summary_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += "quorlith-import: " + line + "\n";
  }
  return text;
}

TEST(ImportTool, ReadsStandardInputWithoutFiles) {
  Board board;
  ImportTool tool(board);
  tool.process.input = PROVERB;
  EXPECT_EQ(tool.run({}), 0);
  EXPECT_EQ(tool.console.text,
            summary_of({"read 1 entry, wrote 1 to fortunes.dat, left out none."}));
  EXPECT_EQ(tool.process.output, "");
  EXPECT_EQ(board.fs.contents("fortunes.dat"),
            dos_lines({"1", "*", "1 stdin", "Still waters", "        run deep.", "*"}));
  EXPECT_EQ(tool.directory.renamed, std::vector<std::string>{TEMPORARY + " -> fortunes.dat"});
  EXPECT_EQ(board.fs.names(), std::vector<std::string>{"fortunes.dat"});
}

TEST(ImportTool, TakesFilesInOrderWithStandardInputAsDash) {
  Board board;
  ImportTool tool(board);
  board.fs.add_file("lib/first", "One\n%\n");
  board.fs.add_file("second", "Three\n");
  tool.process.input = "Two\n";
  EXPECT_EQ(tool.run({"-o", "out/board.dat", "lib/first", "-", "second"}), 0);
  EXPECT_EQ(board.fs.contents("out/board.dat"),
            dos_lines({"3", "*", "1 first", "One", "*", "2 stdin", "Two", "*", "3 second", "Three",
                       "*"}));
  // The temporary file stands beside the target, so the rename never crosses a device.
  EXPECT_EQ(tool.directory.renamed,
            std::vector<std::string>{"out/.board.dat.2.tmp -> out/board.dat"});
}

// At tick 1000 a count of 10 draws entry 9: the ninth entry written, after the entry with a
// "*" line and the one too wide have been left out, so the count and the entries agree.
TEST(ImportTool, NumbersTheEntriesWrittenAsTheDrawCountsThem) {
  Board board(1000);
  ImportTool tool(board);
  std::string source = "%\n";
  for (int i = 1; i <= 12; ++i) {
    source += "Proverb " + std::to_string(i) + "\n";
    if (i == 3) {
      source += "*\n";
    }
    if (i == 6) {
      source += std::string(90, '-') + "\n";
    }
    source += "%\n%\n";
  }
  board.fs.add_file("proverbs", source);
  board.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  ASSERT_EQ(tool.run({"proverbs"}), 0) << tool.console.text;
  EXPECT_EQ(
      tool.console.text,
      summary_of({"read 12 entries, wrote 10 to fortunes.dat, left out 2: 1 with a line read as "
                  "\"*\", 1 wider than 79 columns."}));
  EXPECT_EQ(board.run(write_plain_cookie), 0u);
  EXPECT_EQ(board.fs.contents("cookie.asc"), dos_lines({"Header", "-=-", "Proverb 11", "-=-"}));
}

TEST(ImportTool, ReplacesAnExistingFileOnlyWithForce) {
  Board board;
  ImportTool tool(board);
  board.fs.add_file("proverb.txt", PROVERB);
  board.fs.add_file("fortunes.dat", "earlier\r\n");
  EXPECT_EQ(tool.run({"proverb.txt"}), 1);
  EXPECT_EQ(tool.console.text, summary_of({"fortunes.dat exists; give --force to replace it"}));
  EXPECT_EQ(board.fs.contents("fortunes.dat"), "earlier\r\n");
  EXPECT_EQ(board.fs.names(), (std::vector<std::string>{"fortunes.dat", "proverb.txt"}));

  tool.console.text.clear();
  EXPECT_EQ(tool.run({"--force", "proverb.txt"}), 0) << tool.console.text;
  EXPECT_EQ(board.fs.contents("fortunes.dat"),
            dos_lines({"1", "*", "1 proverb.txt", "Still waters", "        run deep.", "*"}));
  EXPECT_EQ(board.fs.names(), (std::vector<std::string>{"fortunes.dat", "proverb.txt"}));
}

// However a write fails, the temporary file is gone and the old fortune file is as it was.
TEST(ImportTool, LeavesNoPartialFileAfterAFailedWrite) {
  std::string many;
  for (int i = 0; i < 2000; ++i) {
    many += "A proverb long enough to fill a small disk soon.\n%\n";
  }
  const struct {
    const char* what;
    Fault fault;
    std::string message;
  } cases[] = {
      {"disk full in the first block", Fault(Call::write, 1, 0, false, 100, ENTRIES),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"disk full after the first block", Fault(Call::write, 2, 0, false, 0, ENTRIES),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"device error", Fault(Call::write, 2, 29, false, 0, ENTRIES),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"close fails", Fault(Call::close, 1, 29, false, 0, ENTRIES),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"cannot create", Fault(Call::create, 1, 5, false, 0, ENTRIES),
       "cannot create a temporary file beside fortunes.dat: error 75 (access denied)"},
      {"disk full in the fortune file", Fault(Call::write, 2, 0, false, 0, TEMPORARY),
       "cannot write fortunes.dat: error 61 (disk full)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ImportTool tool(board);
    board.fs.add_file("many.txt", many);
    board.fs.add_file("fortunes.dat", "earlier\r\n");
    board.fs.fail(c.fault);
    EXPECT_EQ(tool.run({"--force", "many.txt"}), 1);
    EXPECT_EQ(tool.console.text, summary_of({c.message}));
    EXPECT_TRUE(board.fs.contents("fortunes.dat") == "earlier\r\n");
    EXPECT_EQ(board.fs.names(), (std::vector<std::string>{"fortunes.dat", "many.txt"}));
    EXPECT_TRUE(tool.directory.renamed.empty());
    EXPECT_EQ(board.fs.open_handles(), 0u);
  }
}

TEST(ImportTool, WritesNothingWhenItCannotDoItsWork) {
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string console;
  } cases[] = {
      {{"--width", "0", "a.txt"},
       2,
       "quorlith-import: --width takes a whole number from 1 to 32750\n" + USAGE},
      {{"--width=32751", "a.txt"},
       2,
       "quorlith-import: --width takes a whole number from 1 to 32750\n" + USAGE},
      {{"--lines"}, 2, "quorlith-import: option --lines needs a value\n" + USAGE},
      {{"--colour", "a.txt"}, 2, "quorlith-import: unknown option --colour\n" + USAGE},
      {{"-o", ""}, 2, "quorlith-import: the output file needs a name\n" + USAGE},
      {{"missing.txt"}, 1, "quorlith-import: cannot read missing.txt: error 53 (file not found)\n"},
      {{"empty.txt"},
       1,
       "quorlith-import: read 0 entries, wrote none, left out none.\n"
       "quorlith-import: no entry to write, so fortunes.dat is not written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    Board board;
    ImportTool tool(board);
    board.fs.add_file("empty.txt", "%\n\n%\n");
    EXPECT_EQ(tool.run(c.arguments), c.status);
    EXPECT_EQ(tool.console.text, c.console);
    EXPECT_EQ(tool.process.output, "");
    EXPECT_EQ(board.fs.names(), std::vector<std::string>{"empty.txt"});
  }
}

// ---- The real programs --------------------------------------------------------------------

TEST(ImportProgram, RoundTripsThroughTheProgram) {
  const TemporaryDirectory scratch("import");
  std::filesystem::create_directory(scratch.path() / "board");
  const std::string board = scratch.path("board");
  const std::string capture = scratch.path("run");
  write_file(board + "/vpq.txt", dos_lines({"3", "Header", "-=-"}));
  RunOptions piped;
  piped.input = PROVERB;
  const ProcessRun import = run_process(board, {QUORLITH_IMPORT_BINARY}, capture, piped);
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out, "");
  EXPECT_EQ(import.err, "quorlith-import: read 1 entry, wrote 1 to fortunes.dat, left out none.\n");
  EXPECT_EQ(read_file(board + "/fortunes.dat"),
            dos_lines({"1", "*", "1 stdin", "Still waters", "        run deep.", "*"}));

  // A count of 1 draws entry 1 at every tick.
  EXPECT_EQ(run_process(board, {QUORLITH_BINARY}, capture).status, 0);
  EXPECT_EQ(read_file(board + "/cookie.asc"),
            dos_lines({"Header", "-=-", "Still waters", "        run deep.", "-=-"}));
  const ProcessRun check = run_process(board, {QUORLITH_CHECK_BINARY}, capture);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
}

// A file size limit makes a real write fail part way with a full disk, for root as well. The
// signal that the limit raises is ignored here, and an ignored signal stays ignored in the
// programs this process starts, so the write returns its error instead.
TEST(ImportProgram, LeavesNoPartialFileAfterARealFailedWrite) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no file size limit for a process";
#else
  if (find_program("prlimit").empty()) {
    GTEST_SKIP() << "prlimit is not installed";
  }
  const TemporaryDirectory scratch("import");
  std::filesystem::create_directory(scratch.path() / "board");
  const std::string board = scratch.path("board");
  std::string source;
  for (int i = 0; i < 400; ++i) {
    source += "A proverb long enough to fill the disk soon.\n%\n";
  }
  write_file(board + "/many.txt", source);
  write_file(board + "/fortunes.dat", "earlier\r\n");
  RunOptions limited;
  limited.launcher = {"prlimit", "--fsize=4096", "--"};
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  const ProcessRun run = run_process(board, {QUORLITH_IMPORT_BINARY, "--force", "many.txt"},
                                     scratch.path("run"), limited);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorlith-import: cannot write fortunes.dat: error 61 (disk full)\n");
  EXPECT_EQ(read_file(board + "/fortunes.dat"), "earlier\r\n");
  EXPECT_EQ(file_names(board), (std::vector<std::string>{"fortunes.dat", "many.txt"}));
#endif
}

}  // namespace
}  // namespace quorlith::testing
