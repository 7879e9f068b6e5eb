// quorlith-import as a tool: its command line, its standard input and console, and the files
// it leaves, run in-process over the in-memory file system; then twice as a real program,
// where what it writes must be what quorlith shows, and where a real write fails.
#include "kit/import/import_tool.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program/plain_cookie.h"
#include "runtime/text_files.h"
#include "support/board.h"
#include "support/costly.h"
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
// second, which becomes the target; entries that fit one block leave the first file the
// whole fortune file, and it becomes the target.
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
  EXPECT_EQ(tool.directory.renamed, std::vector<std::string>{ENTRIES + " -> fortunes.dat"});
  EXPECT_EQ(board.fs.names(), std::vector<std::string>{"fortunes.dat"});
}

// On a terminal the sysop is the input: the import says what it waits for before it reads.
TEST(ImportTool, SaysOnATerminalWhatItReads) {
  for (const bool terminal : {true, false}) {
    Board board;
    ImportTool tool(board);
    tool.process.input = PROVERB;
    tool.process.terminal = terminal;
    EXPECT_EQ(tool.run({}), 0);
    const std::string prompt =
        "quorlith-import: reading fortunes from the terminal, entries between lines \"%\"; end "
        "with Ctrl-D (on Windows Ctrl-Z, Enter), or give the fortune files to import\n";
    EXPECT_EQ(tool.console.text,
              (terminal ? prompt : "") +
                  summary_of({"read 1 entry, wrote 1 to fortunes.dat, left out none."}));
  }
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
            std::vector<std::string>{"out/.board.dat.1.tmp -> out/board.dat"});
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

// The target that --force replaces must still be the file the import found, right before
// the rename: one edited, put in its place or made meanwhile is left as the other program
// made it, and nothing of the import's stays.
TEST(ImportTool, ReplacesNothingThatChangedWhileItWorked) {
  struct Case {
    const char* what;
    bool existed;
    std::function<void(MemoryFileSystem&)> change;
  };
  const Case cases[] = {
      {"edited", true, [](MemoryFileSystem& fs) { fs.add_file("fortunes.dat", "edited\r\n"); }},
      {"replaced", true,
       [](MemoryFileSystem& fs) {
         fs.add_file("other", "edited\r\n");
         fs.rename("other", "fortunes.dat", true);
       }},
      {"made", false, [](MemoryFileSystem& fs) { fs.add_file("fortunes.dat", "edited\r\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board board;
    ImportTool tool(board);
    board.fs.add_file("proverb.txt", PROVERB);
    if (c.existed) {
      board.fs.add_file("fortunes.dat", "earlier\r\n");
    }
    tool.directory.before_rename = [&](const std::string&, const std::string&) {
      c.change(board.fs);
    };
    EXPECT_EQ(tool.run({"--force", "proverb.txt"}), 1);
    EXPECT_EQ(tool.console.text,
              summary_of({"fortunes.dat changed while the import worked, so it is not replaced; "
                          "look at it and import again"}));
    EXPECT_EQ(board.fs.contents("fortunes.dat"), "edited\r\n");
    EXPECT_EQ(board.fs.names(), (std::vector<std::string>{"fortunes.dat", "proverb.txt"}));
  }
}

// A source is opened as a run opens a board file: a device (COM1 on Windows, told by its
// name) and another account's link are refused, naming what they are; an index beside a
// collection that is a FIFO is no index and is never opened.
TEST(ImportTool, ReadsOnlyFilesAndNoOtherAccountsLink) {
  Board board;
  ImportTool tool(board);
  board.fs.account = 0;
  NameFacts device;
  device.kind = device.leads_to = NameKind::device;
  board.fs.set_kind("COM1", device);
  NameFacts foreign;
  foreign.kind = NameKind::symbolic_link;
  foreign.leads_to = NameKind::regular_file;
  foreign.link_owners = {65534};
  board.fs.add_file("stolen", "secret\n%\n");
  board.fs.set_kind("stolen", foreign);
  EXPECT_EQ(tool.run({"COM1"}), 1);
  EXPECT_EQ(tool.console.text, summary_of({"COM1 is a device; nothing is written"}));
  tool.console.text.clear();
  EXPECT_EQ(tool.run({"stolen"}), 1);
  EXPECT_EQ(tool.console.text,
            summary_of({"stolen passes through a symbolic link of user id 65534, which is not "
                        "followed; nothing is written"}));
  EXPECT_FALSE(board.fs.exists("fortunes.dat"));

  NameFacts fifo;
  fifo.kind = fifo.leads_to = NameKind::fifo;
  board.fs.add_file("proverb.txt", PROVERB);
  board.fs.set_kind("proverb.txt.dat", fifo);
  tool.console.text.clear();
  EXPECT_EQ(tool.run({"proverb.txt"}), 0) << tool.console.text;
  EXPECT_TRUE(board.fs.calls_on("proverb.txt.dat").empty());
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
      {"entries cannot be read back", Fault(Call::read, 1, 30, false, 0, ENTRIES),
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
// The label names the collection by the last part of its path, as the host splits a path:
// on POSIX a backslash is a character of a name, on Windows a separator, as is a drive's
// colon. The ordinary names of a collection give one label everywhere.
TEST(ImportTool, LabelsEachEntryByTheLastPartOfItsPath) {
  const struct {
    const char* path;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"wisdom", "wisdom", "wisdom"},
      {"lib/fortunes/wisdom", "wisdom", "wisdom"},
      {"C:\\fortunes\\wisdom", "C:\\fortunes\\wisdom", "wisdom"},
      {"lib\\old/wisdom", "wisdom", "wisdom"},
      {"lib/old\\wisdom", "old\\wisdom", "wisdom"},
      {"C:wisdom", "C:wisdom", "wisdom"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
#ifdef _WIN32
    const std::string label = c.windows;
#else
    const std::string label = c.posix;
#endif
    Board board;
    ImportTool tool(board);
    board.fs.add_file(c.path, "Well begun is half done.\n");
    ASSERT_EQ(tool.run({c.path}), 0) << tool.console.text;
    EXPECT_EQ(board.fs.contents("fortunes.dat"),
              dos_lines({"1", "*", "1 " + label, "Well begun is half done.", "*"}));
  }
}

// A special file is refused before anything is read or made, --force or not: the rename
// would put a regular file in the place of the host's /dev/null.
TEST(ImportTool, RefusesATargetThatIsNoRegularFile) {
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "--force" : "no --force");
    Board board;
    ImportTool tool(board);
    board.fs.add_file("proverb.txt", PROVERB);
    NameFacts device;
    device.kind = device.leads_to = NameKind::device;
    board.fs.set_kind("/dev/null", device);
    std::vector<std::string> args{"-o", "/dev/null", "proverb.txt"};
    if (force) {
      args.insert(args.begin(), "--force");
    }
    EXPECT_EQ(tool.run(args), 1);
    EXPECT_EQ(tool.console.text,
              summary_of({"/dev/null is a device; the import replaces only a regular file"}));
    EXPECT_TRUE(tool.directory.created.empty());
    EXPECT_TRUE(board.fs.calls_on("proverb.txt").empty());
    EXPECT_EQ(board.fs.names(), std::vector<std::string>{"proverb.txt"});
  }
}

// The help names the board's fortune file and the defaults of a caller's screen.
TEST(ImportTool, AnswersHelpWithTheBoardsDefaults) {
  Board board;
  ImportTool tool(board);
  EXPECT_EQ(tool.run({"--help"}), 0);
  EXPECT_EQ(tool.process.output,
            USAGE +
                "  -o, --output FILE  write FILE instead of fortunes.dat\n"
                "  --force            replace FILE if it exists\n"
                "  --width N          leave out entries wider than N columns (default 79)\n"
                "  --lines N          leave out entries of more than N lines (default 21; 0: "
                "any)\n"
                "  --rot13            read every FILE as rotated by 13 letters\n"
                "  -h, --help         show this help and exit\n"
                "  --version          show the release and exit\n"
                "  --                 end the options; FILE - is standard input, as is no "
                "FILE\n");
  EXPECT_EQ(tool.console.text, "");
  EXPECT_TRUE(board.fs.names().empty());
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

// A directory named as a collection is called one, on every host, whatever error its open or
// its first read gives.
TEST(ImportProgram, NamesADirectoryGivenAsACollection) {
  const TemporaryDirectory scratch("import");
  std::filesystem::create_directory(scratch.path() / "collections");
  const ProcessRun import = run_process(
      scratch.path().string(), {QUORLITH_IMPORT_BINARY, "collections"}, scratch.path("run"));
  EXPECT_EQ(import.status, 1);
  EXPECT_EQ(import.err,
            "quorlith-import: cannot read collections: it is a directory; name the fortune files "
            "in it\n");
  EXPECT_EQ(scratch.names(),
            (std::vector<std::string>{"collections", "run.err", "run.in", "run.out"}));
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

#ifndef _WIN32
// With --force the new file is the old one's in who may read it: a board kept private to the
// sysop's group stays so, a root import gives the file back to the directory's owner, and no
// set-id bit is ever copied.
TEST(ImportProgram, KeepsTheReplacedFilesPermissionsAndOwner) {
  const TemporaryDirectory board("import");
  board.write("proverb.txt", PROVERB);
  board.write("fortunes.dat", "earlier\r\n");
  const std::string target = board.path("fortunes.dat");
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    // The board's account owns the directory, so root gives the file back to it.
    ASSERT_EQ(::chown(board.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.c_str(), 06640), 0);
  }
  const ProcessRun run = run_process(
      board.path().string(), {QUORLITH_IMPORT_BINARY, "--force", "proverb.txt"}, board.path("run"));
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat status {};
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  // A new file gets what any created file gets.
  const ProcessRun fresh =
      run_process(board.path().string(), {QUORLITH_IMPORT_BINARY, "-o", "new.dat", "proverb.txt"},
                  board.path("run"));
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  ASSERT_EQ(::stat(board.path("new.dat").c_str(), &status), 0);
  const mode_t mask = ::umask(022);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask);
}

// An import started on a pipe on standard input that the caller holds open (`writer`), so
// the import is sure to be reading when a signal comes; returns once its temporary file is
// there.
pid_t start_import_on_pipe(const TemporaryDirectory& board, int& writer) {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  writer = ends[1];
  const std::string entry = "Patience is a virtue.\n%\n";
  EXPECT_EQ(::write(writer, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
  posix_spawn_file_actions_t actions;
  EXPECT_EQ(::posix_spawn_file_actions_init(&actions), 0);
  EXPECT_EQ(::posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO), 0);
  std::vector<std::string> words = cross_emulator();
  words.insert(words.end(), {QUORLITH_IMPORT_BINARY, "-o", board.path("fortunes.dat"), "-"});
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    // NOLINTNEXTLINE(performance-inefficient-vector-operation)
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  pid_t child = -1;
  EXPECT_EQ(::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  // The temporary file appears once the import has started on its source.
  bool started = false;
  for (int wait = 0; wait < 1000 && !started; ++wait) {
    for (const std::string& name : board.names()) {
      started = started || name.rfind(".fortunes.dat.", 0) == 0;
    }
    if (!started) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_TRUE(started);
  return child;
}

// An import stopped by any signal that ends a process and can be caught removes its
// temporary file and ends by that signal. No core is dumped for the signals that would dump
// one.
TEST(ImportProgram, RemovesItsTemporaryFileWhenStoppedBySignal) {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                              SIGALRM, SIGXCPU, SIGTRAP, SIGVTALRM, SIGPROF};
  // An emulator keeps real-time signals of its own, so only a native run is sure of them.
  if (cross_emulator().empty()) {
    signals.push_back(SIGRTMIN + 2);
  }
  struct rlimit core {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  const struct rlimit no_core = {0, core.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &no_core), 0);
  for (const int signal_number : signals) {
    SCOPED_TRACE(signal_number);
    const TemporaryDirectory board("import");
    int writer = -1;
    const pid_t child = start_import_on_pipe(board, writer);
    ASSERT_GT(child, 0);
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_EQ(board.names(), std::vector<std::string>{});
  }
  ::setrlimit(RLIMIT_CORE, &core);
}

// A signal that the import was started with ignored, as by nohup, stays ignored once the
// import catches the others: it neither ends the import nor leaves the others held.
TEST(ImportProgram, LeavesASignalIgnoredThatItWasStartedWithIgnored) {
  const TemporaryDirectory board("import");
  const auto before = std::signal(SIGHUP, SIG_IGN);  // the child inherits it across exec
  int writer = -1;
  const pid_t child = start_import_on_pipe(board, writer);
  std::signal(SIGHUP, before);
  ASSERT_GT(child, 0);
  ::kill(child, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "ended by an ignored signal";
  ::kill(child, SIGTERM);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(writer);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(board.names(), std::vector<std::string>{});
}

// The host's special files stay what they are: a FIFO, a link and, where the test may make
// one, a device node are refused with --force and are left in place, with no temporary file.
TEST(ImportProgram, LeavesFifosLinksAndDevicesInPlace) {
  const TemporaryDirectory board("import");
  board.write("proverb.txt", PROVERB);
  board.write("real.dat", "earlier\r\n");
  ASSERT_EQ(::mkfifo(board.path("pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real.dat", board.path("link").c_str()), 0);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"pipe", "pipe is a FIFO; the import replaces only a regular file"},
      {"link",
       "link is a symbolic link; the import replaces only a regular file, so give the file it "
       "leads to"},
  };
  // The null device's own numbers, made here so that no failure can touch the host's.
  if (::mknod(board.path("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    cases.emplace_back("null", "null is a device; the import replaces only a regular file");
  }
  std::vector<std::string> before = board.names();
  for (const auto& [name, message] : cases) {
    SCOPED_TRACE(name);
    struct stat was {};
    ASSERT_EQ(::lstat(board.path(name).c_str(), &was), 0);
    const ProcessRun run = run_process(
        board.path().string(), {QUORLITH_IMPORT_BINARY, "--force", "-o", name, "proverb.txt"},
        board.path("run"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorlith-import: " + message + "\n");
    struct stat is {};
    ASSERT_EQ(::lstat(board.path(name).c_str(), &is), 0);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_ino, was.st_ino);
  }
  std::vector<std::string> after = board.names();
  after.erase(std::remove_if(after.begin(), after.end(),
                             [](const std::string& n) { return n.rfind("run.", 0) == 0; }),
              after.end());
  EXPECT_EQ(after, before);
  EXPECT_EQ(read_file(board.path("real.dat")), "earlier\r\n");
}

// A device that never ends, as a source, ends the import with a message and no file.
TEST(ImportProgram, RefusesADeviceAndEndsALongLineWithAMessage) {
  const TemporaryDirectory board("import");
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    if (!std::filesystem::exists(device)) {
      continue;
    }
    const ProcessRun run =
        run_process(board.path().string(), {QUORLITH_IMPORT_BINARY, device}, board.path("run"));
    EXPECT_EQ(run.status, 1) << device;
    EXPECT_EQ(run.err,
              "quorlith-import: " + std::string(device) + " is a device; nothing is written\n");
    EXPECT_EQ(board.names(), (std::vector<std::string>{"run.err", "run.in", "run.out"}));
  }
  // A line past the program's own limit ends it just the same.
  board.write("long", "Fine\n%\n" + std::string(MAX_LINE_LENGTH + 1, 'x') + "\n");
  const ProcessRun run =
      run_process(board.path().string(), {QUORLITH_IMPORT_BINARY, "long"}, board.path("run"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quorlith-import: long line 3 is longer than 32,750 bytes; is it a text file? "
            "Nothing is written\n");
}

// Peak memory follows the longest entry, not the input: 100 MB of proverbs take no more than
// twice what 1 KB takes. Writes 100 MB, so it runs only on request (label "slow").
TEST(ImportProgram, StreamsAHundredMegabytesInTheMemoryOfAKilobyte) {
  QUORLITH_COSTLY_CASE();
  if (find_program("/usr/bin/time").empty()) {
    GTEST_SKIP() << "/usr/bin/time is not installed";
  }
  const TemporaryDirectory board("import");
  const std::string entry = "An apple a day keeps the doctor away.\nOr so they say.\n%\n";
  std::string kilobyte;
  while (kilobyte.size() < 1024) {
    kilobyte += entry;
  }
  board.write("small", kilobyte);
  {
    std::string block;
    while (block.size() < (1u << 20)) {
      block += entry;
    }
    std::ofstream big(board.path("big"), std::ios::binary);
    for (int i = 0; i < 100; ++i) {
      big << block;
    }
  }
  const auto peak_kilobytes = [&board](const char* source) {
    RunOptions timed;
    timed.launcher = {"/usr/bin/time", "-f", "%M", "-o", board.path("peak")};
    const ProcessRun run = run_process(board.path().string(),
                                       {QUORLITH_IMPORT_BINARY, "--force", "-o", "out.dat", source},
                                       board.path("run"), timed);
    EXPECT_EQ(run.status, 0) << run.err;
    return std::stol(read_file(board.path("peak")));
  };
  const long small = peak_kilobytes("small");
  const long big = peak_kilobytes("big");
  EXPECT_LE(big, 2 * small) << "1 KB: " << small << " KB, 100 MB: " << big << " KB";
}

// Every English collection that the Debian packages install, imported as a sysop would, then
// checked: the check finds nothing to warn about in what the import wrote.
TEST(ImportProgram, WritesNothingTheCheckWarnsAboutForTheDebianCollections) {
  QUORLITH_COSTLY_CASE();
  const std::filesystem::path collections = "/usr/share/games/fortunes";
  std::vector<std::string> files;
  if (std::filesystem::is_directory(collections)) {
    for (const auto& entry : std::filesystem::directory_iterator(collections)) {
      const std::string name = entry.path().string();
      if (entry.is_regular_file() && !entry.is_symlink() && entry.path().extension() != ".dat" &&
          entry.path().extension() != ".u8") {
        files.push_back(name);
      }
    }
  }
  if (files.empty()) {
    GTEST_SKIP() << "no collections in " << collections << " (the fortunes package)";
  }
  std::sort(files.begin(), files.end());
  const TemporaryDirectory board("import");
  board.write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const ProcessRun import = run_process(
        board.path().string(), {QUORLITH_IMPORT_BINARY, "--force", file}, board.path("run"));
    ASSERT_EQ(import.status, 0) << import.err;
    const ProcessRun check =
        run_process(board.path().string(), {QUORLITH_CHECK_BINARY}, board.path("run"));
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
  }
}
#endif

}  // namespace
}  // namespace quorlith::testing
