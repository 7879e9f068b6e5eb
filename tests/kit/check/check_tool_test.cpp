// quorlith-check as a program: its arguments, what it prints and its exit status, in-process
// on the in-memory platform, and once as the built binary on a real directory.
#include "kit/check/check_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kit/check/board_check.h"
#include "kit/common/report_text.h"
#include "platform/host_platform.h"
#include "runtime/random_draw.h"
#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"
#include "support/test_location.h"

namespace quorlith::testing {
namespace {

// The platform works on the four members above it, which is how a test can set up files beforehand
// and read process.output and console.text afterwards. They must stay declared before it, and fs
// before directory, because members are built in the order of declaration.
struct Tool {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory{fs};
  MemoryProcess process;
  StringConsole console;
  KitPlatform platform{fs, directory, process, console};

  // Gives back the exit status: in these tests 0 for a board without findings or a report
  // explained, 1 when a finding fails, 2 when the arguments are refused.
  int run(const std::vector<std::string>& args) { return check_tool(platform, args); }
};

// Run as root, the check says that its permission tests passed for root alone.
TEST(CheckTool, SaysWhenItRunsAsTheSuperuser) {
  struct SuperuserProcess : MemoryProcess {
    bool runs_as_superuser() override { return true; }
  };
  // The same board is checked with and without -q, since the note about root has to vanish when
  // quiet is asked for.
  for (const bool quiet : {false, true}) {
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory{fs};
    SuperuserProcess process;
    StringConsole console;
    KitPlatform platform{fs, directory, process, console};
    fs.add_file("vpq.txt", dos_lines({"6"}));
    // The status is dropped on purpose, as only the console text is under test here.
    check_tool(platform, quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{});
    EXPECT_EQ(console.text.find("quorlith-check: run as root, the check passes every "
                                "permission test;") != std::string::npos,
              !quiet)
        << console.text;
  }
}

// A process that runs as root and knows one account besides.
struct RootWithAccounts : MemoryProcess {
  bool runs_as_superuser() override { return true; }
  // An unknown name returns an error code and leaves account untouched; 0 means that it was filled
  // in.
  int look_up_account(const std::string& name, Account& account) override {
    if (name != "bbs") {
      return CODE_FILE_NOT_FOUND;
    }
    account = Account{1000, 1000, {1000}};
    return 0;
  }
};

// Named with --user, the account's own permissions are judged, so root's pass is no news;
// --user stands anywhere among the options.
TEST(CheckTool, JudgesForTheAccountNamedInsteadOfSayingItRunsAsRoot) {
  // Neither order may bring up the note about root. The first runs without -q, so there the
  // silence comes from --user itself.
  const std::vector<std::vector<std::string>> orders = {{"--user", "bbs"},
                                                        {"-q", ".", "--user", "bbs"}};
  for (const std::vector<std::string>& args : orders) {
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory{fs};
    RootWithAccounts process;
    StringConsole console;
    KitPlatform platform{fs, directory, process, console};
    fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
    fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
    NameFacts board{NameKind::directory, NameKind::directory, "/board", {}};
    board.owner_known = true;
    // Mode 0755 lets the owner alone write. The process is root and could create cookie.asc, but
    // account 1000 cannot, so the finding appears only if the named account is the one judged.
    board.permissions = 0755;  // root's
    fs.set_kind(".", board);
    EXPECT_EQ(check_tool(platform, args), 1) << args.size();
    EXPECT_EQ(process.output,
              "cookie.asc: The file does not exist and its directory does not let it be created, "
              "so run modes 1 and 3 end with error 75 (access denied).\n");
    EXPECT_EQ(console.text, "");
    // The account's id must also reach the file system for following links, or links would still
    // be judged as root.
    EXPECT_EQ(fs.links_followed_as, 1000u);
  }
}

// The name ghost is refused by a host that knows accounts, and bbs, a valid name there, by a host
// that has none, so the two messages stay apart.
TEST(CheckTool, RefusesAnAccountItCannotJudge) {
  struct Case {
    bool host_has_accounts;
    std::vector<std::string> args;
    std::string console;
  };
  const Case cases[] = {
      {true, {"--user", "ghost"}, "quorlith-check: no account is named ghost\n"},
      {false,
       {"--user", "bbs"},
       "quorlith-check: --user is not available here: this system's files have no owner and "
       "permission bits to judge an account by; run the check as that account\n"},
  };
  for (const Case& c : cases) {
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory{fs};
    RootWithAccounts with_accounts;
    MemoryProcess without_accounts;
    StringConsole console;
    KitPlatform platform{fs, directory,
                         c.host_has_accounts ? static_cast<Process&>(with_accounts)
                                             : static_cast<Process&>(without_accounts),
                         console};
    fs.add_file("vpq.txt", dos_lines({"6"}));
    EXPECT_EQ(check_tool(platform, c.args), 2) << c.console;
    EXPECT_EQ(console.text, c.console);
    // Only one of the two processes is wired in, so joining both outputs shows that nothing was
    // printed whichever was used.
    EXPECT_EQ(with_accounts.output + without_accounts.output, "");
  }
}

TEST(CheckTool, PrintsOneFindingALineAndFailsWhenARunWould) {
  Tool tool;
  tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  // The count line says 2 but a single entry follows, so a draw of entry 2 reads past the end.
  tool.fs.add_file("fortunes.dat", fortune_file("2", {{"a"}}));
  // A directory has to be registered before it can be named; one that is not, such as
  // /nonexistent/board further down, ends with status 2.
  tool.process.directories = {"board"};
  EXPECT_EQ(tool.run({"board"}), 1);
  EXPECT_EQ(tool.process.directory, "board");
  const std::string& out = tool.process.output;
  // A result of 0 from rfind with position 0 means that the output starts with this text. The
  // middle of the line is left open, and its last 9 characters are compared below.
  EXPECT_EQ(out.rfind("fortunes.dat:1: The count says 2, the file has 1 entry: entry 2 fails with "
                      "error 62 (read past the end), on ",
                      0),
            0u)
      << out;
  EXPECT_EQ(out.substr(out.size() - 9), "(50.0%).\n") << out;
  EXPECT_EQ(tool.console.text, "");
}

// A board brought over from DOS, its names in capitals, on a host that tells names apart by
// case: the missing files are named as they stand, and nothing is said of a name in capitals
// that is not there.
TEST(CheckTool, NamesAnInputInCapitalsThatTheRunDoesNotTake) {
  Tool tool;
  tool.fs.add_file("VPQ.TXT", dos_lines({"3", "Header", "-=-"}));
  tool.fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
  EXPECT_EQ(tool.run({}), 1);
  // With no vpq.txt taken, info.bbs is reported for the modes that need it. The boards set to run
  // mode 3 below lack it too and get no finding.
  EXPECT_EQ(tool.process.output,
            "vpq.txt: The file is missing (there is a \"VPQ.TXT\", but names differ by case "
            "here: rename it to vpq.txt), so every run ends with error 53 (file not found).\n"
            "info.bbs: The file is missing, so run modes 1 and 4 end with error 53 (file not "
            "found).\n");
  // The same board without any form of the name must lose the remark in parentheses and keep the
  // rest word for word.
  Tool plain;
  plain.fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
  EXPECT_EQ(plain.run({}), 1);
  EXPECT_EQ(plain.process.output,
            "vpq.txt: The file is missing, so every run ends with error 53 (file not found).\n"
            "info.bbs: The file is missing, so run modes 1 and 4 end with error 53 (file not "
            "found).\n");
}

TEST(CheckTool, SaysInOneConsoleLineThatAHealthyBoardHasNoFindingsUnlessQuiet) {
  struct Case {
    std::vector<std::string> args;
    const char* console;
  };
  // With no directory given the line names "." as the board. Both spellings of quiet leave the
  // console empty.
  for (const Case& c : {Case{{}, "board .: no findings for run mode 3\n"},
                        Case{{"board"}, "board board: no findings for run mode 3\n"},
                        Case{{"-q"}, ""}, Case{{"--quiet", "board"}, ""}}) {
    Tool tool;
    tool.process.directories = {"board"};
    tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
    tool.fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
    EXPECT_EQ(tool.run(c.args), 0);
    // Findings go to the process output and this line to the console, so a script that reads the
    // output sees nothing for a healthy board.
    EXPECT_EQ(tool.process.output, "");
    EXPECT_EQ(tool.console.text, c.console);
  }
}

TEST(CheckTool, NamesTheRunModesOfABoardWithNoFindings) {
  // A single mode is named in the singular, and the run of modes 1 to 5 is written as a range.
  EXPECT_EQ(no_findings_line("/srv/bbs", run_mode_bit(1)),
            "board /srv/bbs: no findings for run mode 1");
  EXPECT_EQ(no_findings_line(".", GENERATOR_RUN_MODES),
            "board .: no findings for run modes 1 to 5");
}

TEST(CheckTool, RefusesBadArguments) {
  // In turn: two directories, an unknown option, a directory that does not exist, and two options
  // without the value they need.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"one", "two"}, {"--verbose"}, {"/nonexistent/board"}, {"--explain"}, {"--user"}}) {
    Tool tool;
    EXPECT_EQ(tool.run(args), 2) << args[0];
    EXPECT_EQ(tool.process.output, "") << args[0];
    // The usage is searched for anywhere in the text, so a message printed ahead of it does not
    // matter.
    EXPECT_NE(tool.console.text.find("usage: quorlith-check [-q] [--fix] [--user NAME] [--at "
                                     "HH:MM[:SS] [--jitter SECONDS]] [DIR]\n"),
              std::string::npos)
        << tool.console.text;
  }
}

// The different entries that the program's own draw gives for `count` over the ticks
// [first, first + ticks), wrapping at midnight.
std::size_t entries_drawn(float count, std::uint32_t first, std::uint32_t ticks) {
  std::set<float> entries;
  for (std::uint32_t i = 0; i < ticks; ++i) {
    // The remainder carries the window over midnight: from 1573021, step 18 gives tick 1573039 and
    // step 19 gives tick 0.
    FixedClock clock((first + i) % TICKS_PER_DAY);
    // The state starts at 0 again for each tick, so every draw stands for a separate run and
    // depends on its tick alone.
    std::uint32_t state = 0;
    // Ticks that draw the same entry collapse in the set, so the result can be smaller than the
    // number of ticks.
    entries.insert(host_float(draw_entry_number(clock, state, single_of(count), TEST_HERE)));
  }
  return entries.size();
}

// A timed event lands on the ticks of one second after its start and its delay, and draws
// the entries of those ticks alone.
TEST(CheckTool, SaysHowManyEntriesATimedEventCanDraw) {
  struct Case {
    std::vector<std::string> args;
    std::uint32_t first_tick;  // floor(second x 1193180 / 65536)
    // For 04:00 the window ends just before second 14401, and 14401 x 1193180 / 65536 is about
    // 262191.5, so the last tick is 262191 and 262173 to 262191 makes 19. With 3,600 seconds of
    // delay the last tick is 327734, which makes 65562.
    std::uint32_t ticks;       // to the tick of the window's last instant, both included
    std::string schedule;
  };
  for (const Case& c : {
           Case{{"--at", "04:00"}, 262173, 19, "04:00:00 with no delay"},
           Case{{"--jitter", "3600", "--at", "04:00:00"},
                262173,
                65562,
                "04:00:00 with a delay of up to 3,600 seconds"},
           // Over midnight the window goes on from tick 0: 1573021 to 1573039, then 0 to 18.
           Case{{"--at", "23:59:59", "--jitter", "1"},
                1573021,
                38,
                "23:59:59 with a delay of up to 1 second"},
       }) {
    Tool tool;
    tool.fs.add_file("vpq.txt", dos_lines({"6"}));
    // The count line alone is enough, since the sentence is about the numbers drawn and not about
    // the entries present.
    tool.fs.add_file("fortunes.dat", dos_lines({"1000"}));
    tool.run(c.args);
    const std::vector<std::string> lines = output_lines(tool.process.output);
    // Stops the test here if nothing was printed, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // The expected number comes from the program's own draw, tick by tick, and not from the code
    // that writes the sentence, so an error there cannot hide in both.
    const std::size_t entries = entries_drawn(1000.0F, c.first_tick, c.ticks);
    EXPECT_EQ(lines.back(), "A run at " + c.schedule + " lands on " + grouped(c.ticks) +
                                " ticks and can draw at most " + grouped(entries) +
                                " different entries, of the 1,000 the count gives.");
  }
  // Hour 24, an hour of one digit, a missing value, a delay without a start, a delay one second
  // longer than a day and a negative delay are each refused before any finding is printed.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--at", "24:00"},
                                             {"--at", "4:00"},
                                             {"--at"},
                                             {"--jitter", "5"},
                                             {"--at", "04:00", "--jitter", "86401"},
                                             {"--at", "04:00", "--jitter", "-1"}}) {
    Tool tool;
    EXPECT_EQ(tool.run(args), 2) << args.back();
    EXPECT_EQ(tool.process.output, "");
  }
}

// The report may come as one argument with a leading line break, as separate words, or as its two
// numbers alone; each must lead to the same first line. No files are set up, so explaining needs
// no board.
TEST(CheckTool, ExplainsAReportHoweverTheShellSplitsIt) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--explain", "\nError 62 at pgm-ctr: 316"},
                                             {"--explain", "Error", "62", "at", "pgm-ctr:", "316"},
                                             {"--explain", "62 316"}}) {
    Tool tool;
    EXPECT_EQ(tool.run(args), 0) << args[1];
    // The line with its line break is 25 characters long; the explanation after it is not
    // compared.
    EXPECT_EQ(tool.process.output.substr(0, 25), "Error 62 at pgm-ctr: 316\n") << args[1];
    EXPECT_EQ(tool.console.text, "");
  }
  Tool unknown;
  // A number that belongs to no place is an error: status 2, the reason on the console and nothing
  // in the output.
  EXPECT_EQ(unknown.run({"--explain", "62 999"}), 2);
  EXPECT_EQ(unknown.process.output, "");
  EXPECT_EQ(unknown.console.text, "quorlith-check: No place of quorlith has the number 999.\n");
}

// The real binary on a real directory: it checks the directory named and writes nothing.
TEST(CheckToolBinary, ChecksTheDirectoryNamedAndChangesNothing) {
  const TemporaryDirectory scratch("check");
  const std::filesystem::path& base = scratch.path();
  // The board is a directory of its own inside the scratch one, so the path handed to run_process
  // for its files lies beside it and cannot show up in the listing below.
  const std::filesystem::path board = base / "board";
  std::filesystem::create_directory(board);
  const std::string fortunes = fortune_file("2", {{"a"}});
  const auto write = [&board](const std::string& name, const std::string& bytes) {
    // Binary mode keeps the DOS line ends as given on a host that would otherwise translate them.
    std::ofstream(board / name, std::ios::binary) << bytes;
  };
  write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  write("fortunes.dat", fortunes);
  // An old screen is already there, so a check that tried out creating the file by opening it for
  // writing would be caught by its lost contents.
  write("cookie.asc", "old screen\r\n");
  const ProcessRun run =
      run_process(base.string(), {QUORLITH_CHECK_BINARY, board.string()}, (base / "run").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.rfind("fortunes.dat:1: The count says 2, the file has 1 entry", 0), 0u)
      << run.out;
  // The binary runs as this test does; as root it says so, and says nothing else.
  EXPECT_EQ(run.err, host_process().runs_as_superuser()
                         ? "quorlith-check: run as root, the check passes every permission test; "
                           "run it as the account the board runs as to see what that account may "
                           "open and create\n"
                         : "");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(board)) {
    names.push_back(entry.path().filename().string());
  }
  // The directory iterator gives names in no fixed order, so they are sorted before the
  // comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
  // The listing shows only added or removed names; comparing the bytes also catches a file
  // rewritten in place.
  EXPECT_EQ(read_file((board / "cookie.asc").string()), "old screen\r\n");
  EXPECT_EQ(read_file((board / "fortunes.dat").string()), fortunes);
}

}  // namespace
}  // namespace quorlith::testing
