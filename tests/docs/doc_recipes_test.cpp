// The docs' table of command blocks (docs/doc_blocks.h) against the docs as they stand, and
// the examples of the kit's manual pages, run by Debian's /bin/sh (dash, which has no $RANDOM)
// in a scratch directory that stands for the sysop's board; batch files run by cmd under
// wine. The recipes whose account matters run on a sysop's machine of their own, in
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
#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing::docs {
namespace {

namespace fs = std::filesystem;

const std::string WISDOM = "/usr/share/games/fortunes/wisdom";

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

// ---- A sysop's machine in a scratch directory ----

// The recipe's names on a real board, and where they stand in this test.
using PathMap = std::vector<std::pair<std::string, std::string>>;

std::string mapped(std::string text, const PathMap& paths) {
  for (const auto& [name, stand_in] : paths) {
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + stand_in.size())) {
      text.replace(at, name.size(), stand_in);
    }
  }
  return text;
}

std::string single_quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// The shell that cron and a "#!/bin/sh" script get on Debian.
std::string debian_sh() {
  const std::string dash = find_program("dash");
  return dash.empty() ? "/bin/sh" : dash;
}

class SysopMachine {
 public:
  SysopMachine() : root_("sysop") {
    fs::create_directories(root_.path() / "bin");
    fs::create_directories(root_.path() / "home");
    fs::create_directories(root_.path() / "board");
    const fs::path build = fs::path(QUORLITH_BINARY).parent_path();
    for (const char* program : {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"}) {
      std::string words;
      for (const std::string& word : cross_emulator()) {
        words += single_quoted(word) + " ";
      }
      executable(
          "bin/" + std::string(program),
          "#!/bin/sh\nexec " + words + single_quoted((build / program).string()) + " \"$@\"\n");
    }
    // Nobody waits an hour, or gives a password: the stand-ins write down how they were called.
    for (const char* program : {"sleep", "sudo"}) {
      executable("bin/" + std::string(program),
                 "#!/bin/sh\necho \"$0 $*\" >>" + single_quoted(path("calls")) + "\n");
    }
  }

  std::string path(std::string_view name) const { return root_.path(name); }
  const TemporaryDirectory& root() const { return root_; }

  // The package's files under /usr, the board under /srv, the log under /var/log.
  PathMap paths() const {
    return {{"/usr/share/quorlith/", installed_prefix() + "/share/quorlith/"},
            {"/usr/bin/quorlith", path("bin/quorlith")},
            {"/srv/bbs/text", path("board")},
            {"/srv/bbs/display", path("board")},
            {"/var/log/quorlith.log", path("quorlith.log")},
            {"/tmp/trial", path("trial")}};
  }

  // The programs' directory stands for /usr/bin, which comes first as it does in cron's PATH.
  RunOptions environment(std::string input = {}) const {
    RunOptions options;
    options.input = std::move(input);
    options.environment = {
        {"PATH", path("bin") + ":/usr/bin:/bin"}, {"HOME", path("home")}, {"SHELL", "/bin/sh"}};
    return options;
  }

  void board(const std::string& run_mode) const {
    write_file(path("board/vpq.txt"), dos_lines({run_mode, "Header", "-=-"}));
    write_file(path("board/fortunes.dat"), dos_lines({"2", "*", "#1", "Look before you leap.", "*",
                                                      "#2", "Haste makes waste.", "*"}));
    write_file(path("board/info.bbs"), dos_lines({"Welcome", "*"}));
  }

  // Runs a shell recipe, mapped to this machine, in `directory`.
  ProcessRun shell(const std::string& recipe, const std::string& directory) const {
    write_file(path("recipe.sh"), mapped(recipe, paths()));
    return run_host_program(directory, {debian_sh(), path("recipe.sh")}, path("run"),
                            environment());
  }

  // The install of this build, once for all tests: the hook as the package places it.
  static std::string installed_prefix() {
    static const TemporaryDirectory prefix("prefix");
    static const bool installed = [] {
      const ProcessRun install = run_host_program(
          prefix.path().string(),
          {QUORLITH_CMAKE_COMMAND, "--install", QUORLITH_BUILD_DIR, "--prefix", prefix.path("usr")},
          prefix.path("install"));
      EXPECT_EQ(install.status, 0) << install.out << install.err;
      return install.status == 0;
    }();
    (void)installed;
    return prefix.path("usr");
  }

 private:
  void executable(const std::string& name, const std::string& text) const {
    write_file(root_.path() / name, text);
    fs::permissions(root_.path() / name, fs::perms::owner_all, fs::perm_options::add);
  }

  TemporaryDirectory root_;
};

#ifdef _WIN32
#define POSIX_ONLY() GTEST_SKIP() << "a POSIX shell recipe; the Windows ones run in their own test"
#else
#define POSIX_ONLY() (void)0
#endif

// ---- Scripts ----

TEST(DocRecipes, HookTakesARelativeBoardDirectory) {
  POSIX_ONLY();
  const std::string manual_copy =
      block("quorlith.1", "board=${1:?usage: fresh-screens.sh BOARD_TEXT_DIRECTORY}");
  const std::string script = read_file(SOURCE + "/examples/hooks/fresh-screens.sh");
  struct Case {
    const char* name;
    const std::string* text;
    const char* directory;  // where the hook starts, in the machine
    const char* argument;
  };
  for (const Case& each :
       {Case{"manual", &manual_copy, "board", "."}, Case{"manual", &manual_copy, "", "board"},
        Case{"script", &script, "board", "."}, Case{"script", &script, "", "./board"}}) {
    SCOPED_TRACE(std::string(each.name) + " in \"" + each.directory + "\" with " + each.argument);
    const SysopMachine machine;
    machine.board("3");
    write_file(machine.path("hook.sh"), *each.text);
    const ProcessRun run = run_host_program(machine.path(each.directory),
                                            {debian_sh(), machine.path("hook.sh"), each.argument},
                                            machine.path("run"), machine.environment());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(read_file(machine.path("board/cookie.asc")).substr(0, 13), "Header\r\n-=-\r\n");
    EXPECT_EQ(file_names(machine.path("board")),
              (std::vector<std::string>{"cookie.asc", "fortunes.dat", "info.bbs", "vpq.txt"}));
  }
  // Installed executable where the crontab line starts it.
  const fs::path installed = SysopMachine::installed_prefix() + "/share/quorlith/fresh-screens.sh";
  EXPECT_NE(fs::status(installed).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(read_file(installed), script);
}

TEST(DocRecipes, FortuneFileOfTheReadmePassesTheCheck) {
  POSIX_ONLY();
  const SysopMachine machine;
  machine.board("3");
  std::string dos;
  for (const std::string& line : output_lines(block("README.md", "3"))) {
    dos += line + "\r\n";
  }
  write_file(machine.path("board/fortunes.dat"), dos);
  const ProcessRun check = machine.shell("quorlith-check /srv/bbs/text\n", machine.path("home"));
  EXPECT_EQ(check.status, 0) << check.out;
  const ProcessRun run = machine.shell("cd /srv/bbs/text && quorlith\n", machine.path("home"));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string screen = read_file(machine.path("board/cookie.asc"));
  EXPECT_TRUE(screen.find("Look before you leap.") != std::string::npos ||
              screen.find("Many hands make light work.") != std::string::npos ||
              screen.find("Still waters run deep.") != std::string::npos)
      << screen;
}

// A Unix collection of the sysop's own, as the import examples read them.
const std::string SAYINGS = "A stitch in time saves nine.\n%\nWell begun is half done.\n";

TEST(DocRecipes, ImportExamples) {
  POSIX_ONLY();
  const SysopMachine machine;
  machine.board("1");
  const std::string old_fortunes = read_file(machine.path("board/fortunes.dat"));
  write_file(machine.path("home/sayings"), SAYINGS);

  if (fs::exists(WISDOM)) {
    const ProcessRun two =
        machine.shell(block("quorlith-import.1", "cd /srv/bbs/display"), machine.path("home"));
    EXPECT_EQ(two.status, 0) << two.out << two.err;
    EXPECT_NE(read_file(machine.path("board/fortunes.dat")).find("Well begun is half done."),
              std::string::npos);
  }

  const ProcessRun gzip =
      run_host_program(machine.path("home"), {"gzip", "-k", "sayings"}, machine.path("gzip"));
  ASSERT_EQ(gzip.status, 0) << gzip.err;
  fs::rename(machine.path("home/sayings.gz"), machine.path("home/proverbs.gz"));
  write_file(machine.path("board/fortunes.dat"), old_fortunes);
  const ProcessRun piped =
      machine.shell(block("quorlith-import.1", "zcat proverbs.gz |"), machine.path("home"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(read_file(machine.path("board/fortunes.dat")),
            dos_lines({"2", "*", "1 stdin", "A stitch in time saves nine.", "*", "2 stdin",
                       "Well begun is half done.", "*"}));

  // Rotated, with a strfile index whose flags word (the fifth) marks it so.
  fs::create_directories(machine.path("home/off"));
  write_file(machine.path("home/off/limericks"), "N fgvgpu va gvzr.\n");
  write_file(machine.path("home/off/limericks.dat"),
             std::string("\0\0\0\2\0\0\0\1\0\0\0\x13\0\0\0\x13\0\0\0\4%\0\0\0", 24));
  const ProcessRun rotated = machine.shell(
      block("quorlith-import.1", "quorlith-import --force ~/off/limericks"), machine.path("home"));
  EXPECT_EQ(rotated.status, 0) << rotated.err;
  EXPECT_NE(read_file(machine.path("home/fortunes.dat")).find("A stitch in time."),
            std::string::npos);
  EXPECT_NE(rotated.err.find("limericks"), std::string::npos) << rotated.err;
}

TEST(DocRecipes, CheckExamples) {
  POSIX_ONLY();
  const SysopMachine machine;
  machine.board("1");
  const ProcessRun ready =
      machine.shell(block("quorlith-check.1", "quorlith-check /srv/bbs/display && echo ready"),
                    machine.path("home"));
  EXPECT_EQ(ready.status, 0);
  EXPECT_EQ(ready.out.substr(ready.out.size() - std::min<std::size_t>(ready.out.size(), 6)),
            "ready\n");
  EXPECT_EQ(
      machine.shell(block("quorlith.1", "quorlith-check /srv/bbs/display"), machine.path("home"))
          .status,
      0);

  // A new fortune file goes in only when the check passes on it.
  const std::string trial = block("quorlith-check.1", "mkdir /tmp/trial");
  write_file(machine.path("home/new.dat"), dos_lines({"1", "*", "#1", "New.", "*"}));
  EXPECT_EQ(machine.shell(trial, machine.path("home")).status, 0);
  EXPECT_EQ(read_file(machine.path("board/fortunes.dat")), read_file(machine.path("home/new.dat")));
  fs::remove_all(machine.path("trial"));
  const std::string board_before = read_file(machine.path("board/fortunes.dat"));
  write_file(machine.path("home/new.dat"), dos_lines({"5", "*", "#1", "Too few.", "*"}));
  EXPECT_NE(machine.shell(trial, machine.path("home")).status, 0);
  EXPECT_EQ(read_file(machine.path("board/fortunes.dat")), board_before);

  // The transcript: the command after "$ ", and what it prints, however the page wraps it.
  const std::string transcript =
      block("quorlith-check.1", "$ quorlith-check --explain \"Error 75 at pgm-ctr: 202\"");
  const ProcessRun explain =
      machine.shell(first_line(transcript).substr(2) + "\n", machine.path("home"));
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
  POSIX_ONLY();
  const SysopMachine machine;
  machine.board("1");
  ASSERT_EQ(machine.shell("cd /srv/bbs/text && quorlith\n", machine.path("home")).status, 0);
  const ProcessRun one = machine.shell(
      block("quorlith-show.1", "cd /srv/bbs/display && quorlith-show --width 80 cookie.ans"),
      machine.path("home"));
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find("Header"), std::string::npos);
  // A caller's screen on the standard input shows as the same screen read by name.
  const ProcessRun by_name =
      machine.shell("cd /srv/bbs/display && quorlith-show cookie.asc\n", machine.path("home"));
  const ProcessRun piped =
      machine.shell("cd /srv/bbs/display && cp cookie.asc submitted.ans\n" +
                        block("quorlith-show.1", "quorlith-show - < submitted.ans"),
                    machine.path("home"));
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, by_name.out);
  EXPECT_NE(piped.out.find("Header"), std::string::npos);
  if (find_program("less").empty()) {
    GTEST_SKIP() << "less is not installed";
  }
  // less, writing to no terminal, passes the preview through as it stands.
  const ProcessRun paged = machine.shell(
      "cd /srv/bbs/text\n" + block("quorlith-show.1", "quorlith-show --no-clear | less -R"),
      machine.path("home"));
  EXPECT_EQ(paged.status, 0) << paged.err;
  EXPECT_NE(paged.out.find("Welcome"), std::string::npos);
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
  if (fs::exists(zip) || fs::exists(bbs)) {
    FAIL() << "C:\\quorlith or C:\\bbs is there already: not a drive for these tests";
  }
  const TemporaryDirectory scratch("windows");
  fs::create_directories(zip / "bin");
  for (const char* program : {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"}) {
    fs::copy_file(fs::path(QUORLITH_BINARY).parent_path() / (std::string(program) + ".exe"),
                  zip / "bin" / (std::string(program) + ".exe"));
  }
  fs::copy(SOURCE + "/examples/bbs", zip / "example-board", fs::copy_options::recursive);
  const auto cmd = [&scratch](const std::string& recipe) {
    std::string batch;
    for (const std::string& line : output_lines(recipe)) {
      batch += line + "\r\n";
    }
    scratch.write("recipe.bat", batch);
    return run_host_program(scratch.path().string(), {"cmd", "/c", scratch.path("recipe.bat")},
                            scratch.path("run"));
  };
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
  fs::remove_all(fs::path(profile) / "myboard");

  const std::string logon = block(
      "docs/windows.md", "rem A fresh fortune for the next caller, from the board's logon event.");
  board();
  EXPECT_EQ(cmd(logon).status, 0);
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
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
  write_file(bbs / "text/cookie.asc", "the old screen\r\n");
  EXPECT_EQ(cmd(swap).status, 0);
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
  EXPECT_EQ(file_names(bbs / "text"),
            (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
  write_file(bbs / "text/fortunes.dat", dos_lines({"1e39", "*", "#1", "Only one.", "*"}));
  const ProcessRun failed = cmd(swap);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("Error 6 at pgm-ctr: 307"), std::string::npos) << failed.out;
  EXPECT_EQ(read_file(bbs / "text/cookie.asc"), screen);
  EXPECT_EQ(file_names(bbs / "text"),
            (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));

  const ProcessRun explain =
      cmd(block("docs/windows.md",
                "C:\\quorlith\\bin\\quorlith-check.exe --explain \"Error 53 at pgm-ctr: 301\""));
  EXPECT_EQ(explain.status, 0) << explain.err;
  EXPECT_NE(explain.out.find("What: error 53"), std::string::npos) << explain.out;
  fs::remove_all(zip);
  fs::remove_all(bbs);
#endif
}

}  // namespace
}  // namespace quorlith::testing::docs
