// The docs' table of command blocks (docs/doc_blocks.h) against the docs as they stand, and
// the examples of the manual pages, run as written by the account the table names on a
// sysop's machine of the test's own (docs/sysop_machine.h); the Windows guide's batch files
// run by cmd under wine. The recipes of scheduling and installing are in
// doc_accounts_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docs/doc_blocks.h"
#include "docs/sysop_machine.h"
#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing::docs {
namespace {

namespace fs = std::filesystem;

// Runs the command blocks of the docs as written and checks what they leave behind: exit status,
// output and the files of the board folder. One test first matches blocks and table rows both
// ways, so a changed doc fails instead of going untested. The POSIX tests lay out a SysopMachine,
// put a board on it, and let run_block fetch a block by its first line, look up its account and
// run it there. Files are written and read from the host side through machine.path(), while the
// commands see the same files under /srv and /tmp. The Windows test does the same with batch files
// and real folders on C:.
const std::string WISDOM = "/usr/share/games/fortunes/wisdom";

// Docs and table are compared in both directions: a block without a row fails in the first loop,
// and a row whose block was edited or removed fails in the second. Matches are counted rather than
// merely found, so a duplicate on either side fails too.
TEST(DocRecipes, EveryCommandBlockIsRunOrMarked) {
  const std::vector<Block> blocks = all_blocks();
  for (const Block& each : blocks) {
    int rows = 0;
    for (const Recipe& recipe : RECIPES) {
      rows += each.doc == recipe.doc && key(each.text) == recipe.first_line ? 1 : 0;
    }
    // A block that two docs share is one row in each doc, so a doc never has two alike.
    EXPECT_EQ(rows, 1) << each.doc << ": a block to run or mark:\n" << each.text;
  }
  for (const Recipe& recipe : RECIPES) {
    int found = 0;
    for (const Block& each : blocks) {
      found += each.doc == recipe.doc && key(each.text) == recipe.first_line ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << recipe.doc << ": no longer holds the block " << recipe.first_line;
  }
}

// ---- The kit's examples, run by the board's account on its board ----

// Runs a block as the account the table names, in `directory` of the machine.
ProcessRun run_block(const SysopMachine& machine, const std::string& doc, const std::string& first,
                     const std::string& directory, const std::string& before = {}) {
  const std::string text = block(doc, first);
  // These are EXPECT and not ASSERT because an ASSERT returns without a value, which a function
  // returning a ProcessRun cannot do. The failure is recorded and the run still goes on.
  EXPECT_NE(text, "") << doc << ": a block beginning " << first;
  const std::optional<Who> who = runner(doc, first);
  EXPECT_TRUE(who.has_value()) << doc << ": no row for " << first;
  // `before` is joined to the block with nothing between, so it must end in its own newline. Both
  // parts run in one shell, with the same account and folder.
  return machine.run(who.value_or(Who::nobody), before + text, directory);
}

// What a board folder holds after a run in mode "3": the three files board() writes plus the new
// screen. Compared whole, so a leftover temporary file fails the test; the comparison also depends
// on the order.
const std::vector<std::string> BOARD_FILES = {"cookie.asc", "fortunes.dat", "info.bbs", "vpq.txt"};

// The hook exists as text in the manual page and as a script in the examples. Each is started in
// two folders, with arguments that both lead to /srv/bbs/text, so a hook that changes folder
// before it resolves its argument would fail.
TEST(DocRecipes, HookTakesARelativeBoardDirectory) {
  NEEDS_MACHINE();
  const std::string manual_copy =
      block("quorlith.1", "board=${1:?usage: fresh-screens.sh BOARD_TEXT_DIRECTORY}");
  const std::string script = read_file(SOURCE + "/examples/hooks/fresh-screens.sh");
  struct Case {
    const char* name;
    const std::string* text;
    const char* directory;  // where the hook starts
    const char* argument;
  };
  for (const Case& each : {Case{"manual", &manual_copy, "/srv/bbs/text", "."},
                           Case{"manual", &manual_copy, "/srv/bbs", "text"},
                           Case{"script", &script, "/srv/bbs/text", "."},
                           Case{"script", &script, "/srv/bbs", "./text"}}) {
    SCOPED_TRACE(std::string(each.name) + " in \"" + each.directory + "\" with " + each.argument);
    // A new machine for each case, so that a cookie.asc left by one case cannot satisfy the next.
    const SysopMachine machine;
    machine.board("3");
    write_file(machine.path("tmp/hook.sh"), *each.text);
    // Started through /bin/sh, so this needs no execute permission on the hook; the installed
    // copy's permission is checked after the loop.
    const ProcessRun run = machine.run(
        Who::board, std::string("/bin/sh /tmp/hook.sh ") + each.argument + "\n", each.directory);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Only the fixed head is compared, since the fortune below it varies: "Header" and CR LF are 8
    // characters, "-=-" and CR LF are 5, together 13.
    EXPECT_EQ(read_file(machine.path("srv/bbs/text/cookie.asc")).substr(0, 13),
              "Header\r\n-=-\r\n");
    EXPECT_EQ(file_names(machine.path("srv/bbs/text")), BOARD_FILES);
  }
  // Installed executable where the crontab line starts it.
  const SysopMachine machine;
  const fs::path installed = machine.path("usr/share/quorlith/fresh-screens.sh");
  EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(read_file(installed), script);
}

TEST(DocRecipes, FortuneFileOfTheReadmePassesTheCheck) {
  NEEDS_MACHINE();
  const SysopMachine machine;
  machine.board("3");
  std::string dos;
  // The block has plain line ends in the README; the board's file is written with CR LF.
  for (const std::string& line : output_lines(block("README.md", "3"))) {
    dos += line + "\r\n";
  }
  write_file(machine.path("srv/bbs/text/fortunes.dat"), dos);
  const ProcessRun check = machine.run(Who::board, "quorlith-check /srv/bbs/text\n");
  EXPECT_EQ(check.status, 0) << check.out;
  const ProcessRun run = machine.run(Who::board, "cd /srv/bbs/text && quorlith\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string screen = read_file(machine.path("srv/bbs/text/cookie.asc"));
  // The run may pick any fortune of the file, so any one of the three will do.
  EXPECT_TRUE(screen.find("Look before you leap.") != std::string::npos ||
              screen.find("Many hands make light work.") != std::string::npos ||
              screen.find("Still waters run deep.") != std::string::npos)
      << screen;
}

// A Unix collection of the sysop's own, as the import examples read them.
const std::string SAYINGS = "A stitch in time saves nine.\n%\nWell begun is half done.\n";

TEST(DocRecipes, ImportExamples) {
  NEEDS_MACHINE();
  const SysopMachine machine;
  machine.board("1", "display");
  const std::string fortunes = machine.path("srv/bbs/display/fortunes.dat");
  const std::string old_fortunes = read_file(fortunes);
  write_file(machine.path("srv/bbs/sayings"), SAYINGS);
  // The test writes as root, so files added after board() has run must be handed over again before
  // the board's account works with them.
  machine.hand_to(BOARD, "srv/bbs");

  // Asked of the host, but it holds for the machine too: its /usr is an overlay on top of the
  // host's.
  if (fs::exists(WISDOM)) {
    const ProcessRun two =
        run_block(machine, "quorlith-import.1", "cd /srv/bbs/display", BOARD.home);
    EXPECT_EQ(two.status, 0) << two.out << two.err;
    EXPECT_NE(read_file(fortunes).find("Well begun is half done."), std::string::npos);
  }

  // Puts back the starting fortunes, so that the next example does not build on the result of this
  // one.
  write_file(fortunes, old_fortunes);
  const ProcessRun piped = run_block(machine, "quorlith-import.1", "zcat proverbs.gz |", BOARD.home,
                                     "gzip -c sayings >proverbs.gz\n");
  EXPECT_EQ(piped.status, 0) << piped.err;
  // The whole file is compared: the count 2 and the two piped sayings, with neither of the board's
  // own two fortunes left.
  EXPECT_EQ(read_file(fortunes), dos_lines({"2", "*", "1 stdin", "A stitch in time saves nine.",
                                            "*", "2 stdin", "Well begun is half done.", "*"}));

  // Rotated, with a strfile index whose flags word (the fifth) marks it so.
  fs::create_directories(machine.path("srv/bbs/off"));
  write_file(machine.path("srv/bbs/off/limericks"), "N fgvgpu va gvzr.\n");
  // The length 24 is given because the data begins with a zero byte; without it the string would
  // end there and be empty.
  write_file(machine.path("srv/bbs/off/limericks.dat"),
             std::string("\0\0\0\2\0\0\0\1\0\0\0\x13\0\0\0\x13\0\0\0\4%\0\0\0", 24));
  machine.hand_to(BOARD, "srv/bbs");
  // The block's ~ is HOME, which the machine sets to /srv/bbs for this account, so ~/off/limericks
  // is the file written above.
  const ProcessRun rotated = run_block(machine, "quorlith-import.1",
                                       "quorlith-import --force ~/off/limericks", BOARD.home);
  EXPECT_EQ(rotated.status, 0) << rotated.err;
  EXPECT_NE(read_file(machine.path("srv/bbs/fortunes.dat")).find("A stitch in time."),
            std::string::npos);
  // The run succeeds and still names the file on its error output.
  EXPECT_NE(rotated.err.find("limericks"), std::string::npos) << rotated.err;
}

TEST(DocRecipes, CheckExamples) {
  NEEDS_MACHINE();
  const SysopMachine machine;
  machine.board("1", "display");
  const ProcessRun ready = run_block(machine, "quorlith-check.1",
                                     "quorlith-check /srv/bbs/display && echo ready", BOARD.home);
  EXPECT_EQ(ready.status, 0);
  // Compares the last six characters, the length of "ready" and its newline. The min keeps the
  // start in range: with 3 characters of output it is 3 - 3 = 0, where 3 - 6 would wrap round and
  // make substr throw.
  EXPECT_EQ(ready.out.substr(ready.out.size() - std::min<std::size_t>(ready.out.size(), 6)),
            "ready\n");
  EXPECT_EQ(run_block(machine, "quorlith.1", "quorlith-check /srv/bbs/display", BOARD.home).status,
            0);

  // A new fortune file goes in only when the check passes on it.
  const std::string fortunes = machine.path("srv/bbs/display/fortunes.dat");
  write_file(machine.path("srv/bbs/new.dat"), dos_lines({"1", "*", "#1", "New.", "*"}));
  machine.hand_to(BOARD, "srv/bbs");
  EXPECT_EQ(run_block(machine, "quorlith-check.1", "mkdir /tmp/trial", BOARD.home).status, 0);
  EXPECT_EQ(read_file(fortunes), read_file(machine.path("srv/bbs/new.dat")));
  // The block begins with mkdir /tmp/trial. Were the folder still there, the second run could fail
  // on that alone, and the test would pass without the check having refused anything.
  fs::remove_all(machine.path("tmp/trial"));
  const std::string board_before = read_file(fortunes);
  // The count says 5 but one fortune follows, so the check must refuse the file and the board must
  // keep its old one.
  write_file(machine.path("srv/bbs/new.dat"), dos_lines({"5", "*", "#1", "Too few.", "*"}));
  machine.hand_to(BOARD, "srv/bbs");
  EXPECT_NE(run_block(machine, "quorlith-check.1", "mkdir /tmp/trial", BOARD.home).status, 0);
  EXPECT_EQ(read_file(fortunes), board_before);

  // The transcript: the command after "$ ", and what it prints, however the page wraps it.
  const std::string transcript =
      block("quorlith-check.1", "$ quorlith-check --explain \"Error 75 at pgm-ctr: 202\"");
  const ProcessRun explain =
      machine.run(Who::sysop, first_line(transcript).substr(2) + "\n", SYSOP.home);
  // Turns each run of spaces and newlines into one space and drops those at the start: "a\n   b"
  // becomes "a b". A line end at the very end leaves one space, so both texts must end alike.
  const auto words = [](const std::string& text) {
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool blank = text[i] == ' ' || text[i] == '\n';
      if (!blank) {
        joined += text[i];
      } else if (!joined.empty() && joined.back() != ' ') {
        joined += ' ';
      }
    }
    return joined;
  };
  EXPECT_EQ(words(explain.out), words(transcript.substr(transcript.find('\n') + 1)));
}

TEST(DocRecipes, ShowExamples) {
  NEEDS_MACHINE();
  const SysopMachine machine;
  machine.board("1", "display");
  // An ASSERT, because the examples below show the screens that this run makes.
  ASSERT_EQ(machine.run(Who::board, "cd /srv/bbs/display && quorlith\n").status, 0);
  const ProcessRun one =
      run_block(machine, "quorlith-show.1",
                "cd /srv/bbs/display && quorlith-show --width 80 cookie.ans", BOARD.home);
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("Header"), std::string::npos);
  // A caller's screen on the standard input shows as the same screen read by name.
  const ProcessRun by_name =
      machine.run(Who::board, "cd /srv/bbs/display && quorlith-show cookie.asc\n");
  // The copy is made in the board's home, where the block then reads submitted.ans by its bare
  // name.
  const ProcessRun piped = run_block(machine, "quorlith-show.1", "quorlith-show - < submitted.ans",
                                     BOARD.home, "cp /srv/bbs/display/cookie.asc submitted.ans\n");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, by_name.out);
  EXPECT_NE(piped.out.find("Header"), std::string::npos);
  // Placed last, so that the checks above have already counted when less is missing.
  if (find_program("less").empty()) {
    GTEST_SKIP() << "less is not installed";
  }
  // less, writing to no terminal, passes the preview through as it stands.
  const ProcessRun paged = run_block(machine, "quorlith-show.1",
                                     "quorlith-show --no-clear | less -R", "/srv/bbs/display");
  EXPECT_EQ(paged.status, 0) << paged.err;
  // "Welcome" is the line that board() puts in info.bbs.
  EXPECT_NE(paged.out.find("Welcome"), std::string::npos);
  EXPECT_NE(paged.out.find("==> ren.asc <=="), std::string::npos);
}

// ---- Windows ----

// The Windows guide's batch files, run by cmd as written: the zip unpacked to C:\quorlith and
// the board in C:\bbs\text, on the C: drive of the wine prefix the tests run in.
TEST(DocRecipes, WindowsRecipesRunUnderCmd) {
#ifndef _WIN32
  GTEST_SKIP() << "batch files run where the tests run on Windows, under wine";
#else
  const fs::path zip = "C:\\quorlith";
  const fs::path bbs = "C:\\bbs";
  const fs::path mystic = "C:\\mystic";
  // Must come before `removed` is declared: its destructor deletes these three folders, and would
  // otherwise delete ones the test did not make.
  if (fs::exists(zip) || fs::exists(bbs) || fs::exists(mystic)) {
    FAIL() << "C:\\quorlith, C:\\bbs or C:\\mystic is there already: not a drive for "
              "these tests";
  }
  // The drive's folders go when the test ends, however it ends.
  struct Removed {
    std::vector<fs::path> folders;
    ~Removed() {
      for (const fs::path& folder : folders) {
        // The overload with an error code does not throw on a file system error; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
      }
    }
  } removed{{zip, bbs, mystic}};
  const TemporaryDirectory scratch("windows");
  fs::create_directories(zip / "bin");
  for (const char* program : {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"}) {
    fs::copy_file(fs::path(QUORLITH_BINARY).parent_path() / (std::string(program) + ".exe"),
                  zip / "bin" / (std::string(program) + ".exe"));
  }
  fs::copy(SOURCE + "/examples/bbs", zip / "example-board", fs::copy_options::recursive);
  // Writes the recipe as a batch file with CR LF line ends and runs it in the scratch folder. Each
  // call overwrites the recipe.bat of the last.
  const auto cmd = [&scratch](const std::string& recipe) {
    std::string batch;
    for (const std::string& line : output_lines(recipe)) {
      batch += line + "\r\n";
    }
    scratch.write("recipe.bat", batch);
    return run_host_program(scratch.path().string(), {"cmd", "/c", scratch.path("recipe.bat")},
                            scratch.path("run"));
  };
  // Called again before a recipe that needs the folder afresh. It holds a single fortune, so the
  // resulting screen is known exactly.
  const auto board = [&bbs] {
    fs::create_directories(bbs / "text");
    write_file(bbs / "text/vpq.txt", dos_lines({"3", "Header", "-=-"}));
    write_file(bbs / "text/fortunes.dat",
               dos_lines({"1", "*", "#1", "Look before you leap.", "*"}));
  };
  const std::string screen = dos_lines({"Header", "-=-", "Look before you leap.", "-=-"});

  const ProcessRun first = cmd(
      block("docs/windows.md", "xcopy /e /i C:\\quorlith\\example-board %USERPROFILE%\\myboard"));
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  const char* profile = std::getenv("USERPROFILE");
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(fs::exists(fs::path(profile) / "myboard" / "cookie.ans")) << first.out;
  // This folder lies outside the three that `removed` deletes, so it is deleted here.
  fs::remove_all(fs::path(profile) / "myboard");

  const std::string logon = block(
      "docs/windows.md", "rem A fresh fortune for the next caller, from the board's logon event.");
  board();
  EXPECT_EQ(cmd(logon).status, 0);
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
  // Only the text folder goes; C:\bbs stays, because the recipe's log is read from there.
  fs::remove_all(bbs / "text");
  // A board folder that cannot be entered: a line in the log, and still no failed logon.
  const ProcessRun lost = cmd(logon);
  EXPECT_EQ(lost.status, 0);
  EXPECT_NE(read_file(bbs / "quorlith.log").find("cannot enter the board folder"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(bbs / "text"));

  const std::string swap =
      block("docs/windows.md",
            "rem Fresh screens, moved into the board's folder only when the run succeeded.");
  board();
  // An old screen with other content, so that the comparison below proves it was replaced.
  write_file(bbs / "text/cookie.asc", "the old screen\r\n");
  EXPECT_EQ(cmd(swap).status, 0);
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
  EXPECT_EQ(file_names(bbs / "text"),
            (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
  // With a count of 1e39 the program is expected to stop with error 6. The recipe must then return
  // 1, keep the screen of the earlier run and leave no extra file.
  write_file(bbs / "text/fortunes.dat", dos_lines({"1e39", "*", "#1", "Only one.", "*"}));
  const ProcessRun failed = cmd(swap);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("Error 6 at pgm-ctr: 307"), std::string::npos) << failed.out;
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
  EXPECT_EQ(file_names(bbs / "text"),
            (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));

  // Mystic's event line, from the guide's text, runs the program in the theme's folder.
  const std::string guide = read_file(SOURCE + "/docs/windows.md");
  const std::size_t event = guide.find("`cmd /c \"cd /d C:\\mystic");
  ASSERT_NE(event, std::string::npos);
  // Takes the text between the two backquotes. With the opening one at 10 and the closing one at
  // 50, it starts at 11 and is 50 - 10 - 1 = 39 characters long.
  const std::string event_line = guide.substr(event + 1, guide.find('`', event + 1) - event - 1);
  const fs::path theme = mystic / "themes\\default\\text";
  fs::create_directories(theme);
  write_file(theme / "vpq.txt", dos_lines({"3", "Header", "-=-"}));
  write_file(theme / "fortunes.dat", dos_lines({"1", "*", "#1", "Look before you leap.", "*"}));
  EXPECT_EQ(cmd(event_line + "\n").status, 0);
  // The theme folder gets the same header and single fortune as the board, so the same screen is
  // expected.
  EXPECT_EQ(read_file(theme / "cookie.asc"), screen);

  const ProcessRun explain =
      cmd(block("docs/windows.md",
                "C:\\quorlith\\bin\\quorlith-check.exe --explain \"Error 53 at pgm-ctr: 301\""));
  EXPECT_EQ(explain.status, 0) << explain.err;
  EXPECT_NE(explain.out.find("What: error 53"), std::string::npos) << explain.out;
#endif
}

}  // namespace
}  // namespace quorlith::testing::docs
