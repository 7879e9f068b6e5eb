// Every command block that the README and the manual pages give a sysop to paste, taken from
// the docs as they stand and run as the sysop would run it: shell scripts by Debian's /bin/sh
// (dash, which has no $RANDOM), crontab lines through cron's own rules (its "%", its PATH, its
// environment lines), batch files by cmd under wine. A block that cannot run here is marked
// in the table below with the reason, so a block added to the docs fails the first test
// until it is run or marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

namespace fs = std::filesystem;

const std::string SOURCE = QUORLITH_SOURCE_DIR;

// ---- The blocks of the docs ----

struct Block {
  std::string doc;   // "README.md" or "quorlith.1"
  std::string text;  // the lines as a sysop copies them, each ending in "\n"
};

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// What names a block in the table: its first line, or for a script its first after "#!".
std::string key(const std::string& text) {
  const std::string first = first_line(text);
  return first.rfind("#!", 0) == 0 ? first_line(text.substr(first.size() + 1)) : first;
}

// The fenced blocks of a Markdown file.
std::vector<Block> markdown_blocks(const std::string& doc) {
  std::vector<Block> blocks;
  std::optional<std::string> open;
  for (const std::string& line :
       output_lines(read_file(std::string(SOURCE).append("/").append(doc)))) {
    if (line.rfind("```", 0) == 0) {
      if (open) {
        blocks.push_back({doc, *open});
        open.reset();
      } else {
        open = std::string();
      }
    } else if (open) {
      *open += line + "\n";
    }
  }
  return blocks;
}

// A line of a manual page as it renders, for the few escapes its literal blocks use.
std::string unescape_roff(const std::string& line) {
  static const std::vector<std::pair<std::string, std::string>> escapes = {
      {"\\-", "-"}, {"\\(aq", "'"},          {"\\(dq", "\""},
      {"\\%", ""},  {"\\[u2019]", "\u2019"}, {"\\[u2603]", "\u2603"},
      {"\\e", "\\"}};
  std::string text;
  for (std::size_t i = 0; i < line.size();) {
    bool matched = false;
    for (const auto& [escape, replacement] : escapes) {
      if (line.compare(i, escape.size(), escape) == 0) {
        text += replacement;
        i += escape.size();
        matched = true;
        break;
      }
    }
    if (!matched) {
      text += line[i++];
    }
  }
  return text;
}

// The literal (.nf to .fi) blocks of a manual page.
std::vector<Block> manual_blocks(const std::string& page) {
  std::vector<Block> blocks;
  std::optional<std::string> open;
  for (const std::string& line :
       output_lines(read_file(std::string(SOURCE).append("/docs/man/").append(page)))) {
    if (line == ".nf") {
      open = std::string();
    } else if (line == ".fi" && open) {
      blocks.push_back({page, *open});
      open.reset();
    } else if (open) {
      *open += unescape_roff(line) + "\n";
    }
  }
  return blocks;
}

std::vector<Block> all_blocks() {
  std::vector<Block> blocks = markdown_blocks("README.md");
  for (const char* page :
       {"quorlith.1", "quorlith-check.1", "quorlith-import.1", "quorlith-show.1"}) {
    for (Block& block : manual_blocks(page)) {
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

// What becomes of each block: the test that runs it, or why none does.
struct Recipe {
  const char* doc;
  const char* first_line;  // its key
  const char* how;
};

const Recipe RECIPES[] = {
    {"README.md", "sudo apt-get install cmake ninja-build g++ libgtest-dev",
     "not runnable here: installs the build's own packages as root"},
    {"README.md",
     "scripts/run-example.sh   # builds the four programs, runs quorlith on a copy of "
     "examples/bbs (in run/)",
     "not runnable here: builds and tests the tree these tests are run from"},
    {"README.md",
     "sudo apt-get install fortunes                  # optional: collections to import",
     "DocRecipes.FirstBoardOfTheReadme"},
    {"README.md", "3", "DocRecipes.FortuneFileOfTheReadmePassesTheCheck"},
    {"README.md", "Error <n> at pgm-ctr: <location>", "output, not a command"},
    {"README.md", "MAILTO=sysop", "DocRecipes.CrontabsRunThroughCronsRules"},
    {"README.md", "*/10 * * * * /usr/share/quorlith/fresh-screens.sh /srv/bbs/text",
     "DocRecipes.CrontabsRunThroughCronsRules"},
    {"README.md",
     "cmake --install build --prefix /usr/local   # bin/, share/man/man1/, share/doc/quorlith/",
     "not runnable here: writes /usr/local and installs a package as root; Install.* installs "
     "into a scratch prefix"},
    {"README.md", "sudo apt install ./quorlith_1.0_arm64.deb",
     "not runnable here: installs a package of another machine as root"},
    {"README.md", "@echo off", "DocRecipes.WindowsRecipesRunUnderCmd"},
    {"README.md",
     "cmake -S . -B build-windows -G Ninja "
     "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake "
     "-DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF && cmake --build build-windows "
     "&& (cd build-windows && cpack)",
     "not runnable here: a cross build of its own, minutes long"},
    {"README.md",
     "scripts/package.sh aarch64-linux-gnu     # "
     "build-package-aarch64-linux-gnu/quorlith_1.0_arm64.deb",
     "not runnable here: cross builds of their own, minutes long; .ci/run runs them"},
    {"README.md",
     "cmake --preset default           # build/, with g++; `cmake --list-presets` lists the "
     "others",
     "not runnable here: it is the build these tests come from"},
    {"quorlith.1", "board=${1:?usage: fresh-screens.sh BOARD_TEXT_DIRECTORY}",
     "DocRecipes.HookTakesARelativeBoardDirectory"},
    {"quorlith.1", "*/10 * * * * /usr/share/quorlith/fresh-screens.sh /srv/bbs/text",
     "DocRecipes.CrontabsRunThroughCronsRules"},
    {"quorlith.1", "MAILTO=sysop", "DocRecipes.CrontabsRunThroughCronsRules"},
    {"quorlith.1", "0 4 * * * sleep $(shuf -i 0-3599 -n 1); cd /srv/bbs/text && quorlith",
     "DocRecipes.CrontabsRunThroughCronsRules"},
    {"quorlith.1", "cd /srv/bbs/display || exit 0", "DocRecipes.LogonScriptLogsOnlyAReport"},
    {"quorlith.1", "quorlith-check /srv/bbs/display", "DocRecipes.CheckExamples"},
    {"quorlith-check.1",
     "fortunes.dat:1: The count says 40, the file has 38 entries:", "output, not a command"},
    {"quorlith-check.1", "vpq.txt: Mended by --fix: 3 LF-only line ends made CR LF;",
     "output, not a command"},
    {"quorlith-check.1", "quorlith-check /srv/bbs/display && echo ready",
     "DocRecipes.CheckExamples"},
    {"quorlith-check.1", "mkdir /tmp/trial", "DocRecipes.CheckExamples"},
    {"quorlith-check.1", "$ quorlith-check --explain \"Error 75 at pgm-ctr: 202\"",
     "DocRecipes.CheckExamples"},
    {"quorlith-import.1", "quorlith-import: read 412 entries, wrote 380 to fortunes.dat,",
     "output, not a command"},
    {"quorlith-import.1", "cd /srv/bbs/display", "DocRecipes.ImportExamples"},
    {"quorlith-import.1", "zcat proverbs.gz |", "DocRecipes.ImportExamples"},
    {"quorlith-import.1", "quorlith-import --force ~/off/limericks", "DocRecipes.ImportExamples"},
    {"quorlith-show.1", "cd /srv/bbs/display && quorlith-show --width 80 cookie.ans",
     "DocRecipes.ShowExamples"},
    {"quorlith-show.1", "quorlith-show --no-clear | less -R", "DocRecipes.ShowExamples"},
    {"quorlith-show.1", "quorlith-show - < submitted.ans", "DocRecipes.ShowExamples"},
};

// The block of `doc` whose first line is `first`; fails the test when there is not exactly one.
std::string block(const std::string& doc, const std::string& first) {
  std::vector<std::string> found;
  for (const Block& candidate : all_blocks()) {
    if (candidate.doc == doc && key(candidate.text) == first) {
      found.push_back(candidate.text);
    }
  }
  EXPECT_EQ(found.size(), 1U) << doc << ": a block beginning " << first;
  return found.empty() ? std::string() : found.front();
}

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

// ---- cron ----

struct CronJob {
  int status;
  std::string mail;  // what the job printed, which cron mails to MAILTO
};

// cron's rule for a job line: the command ends at the first unescaped "%", the rest is its
// standard input with each further "%" a line break; "\%" is a literal "%".
std::pair<std::string, std::string> cron_command(const std::string& line) {
  std::string command;
  std::string input;
  bool in_input = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    std::string& out = in_input ? input : command;
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (line[i] == '%') {
      if (in_input) {
        input += '\n';
      }
      in_input = true;
    } else {
      out += line[i];
    }
  }
  return {command, input};
}

// Runs every job of a crontab once, as cron starts them: in HOME, with its PATH and SHELL and
// the crontab's own NAME=value lines.
std::vector<CronJob> run_crontab(const SysopMachine& machine, const std::string& crontab) {
  RunOptions options = machine.environment();
  std::string shell = debian_sh();
  std::vector<CronJob> jobs;
  for (const std::string& line : output_lines(mapped(crontab, machine.paths()))) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && line.find(' ') > equals) {
      const std::string name = line.substr(0, equals);
      const std::string value = line.substr(equals + 1);
      if (name == "SHELL") {
        shell = value;
      } else {
        options.environment.emplace_back(name, value);
      }
      continue;
    }
    std::size_t at = 0;
    for (int field = 0; field < 5; ++field) {
      at = line.find_first_not_of(' ', line.find(' ', at));
    }
    const auto [command, input] = cron_command(line.substr(at));
    options.input = input;
    const ProcessRun run = run_host_program(machine.path("home"), {shell, "-c", command},
                                            machine.path("cron"), options);
    jobs.push_back({run.status, run.out + run.err});
  }
  return jobs;
}

TEST(DocRecipes, CrontabsRunThroughCronsRules) {
  POSIX_ONLY();
  const std::string ten_minutes = "MAILTO=sysop";
  const std::string hook = "*/10 * * * * /usr/share/quorlith/fresh-screens.sh /srv/bbs/text";
  const std::string nightly =
      "0 4 * * * sleep $(shuf -i 0-3599 -n 1); cd /srv/bbs/text && quorlith";
  struct Case {
    std::string doc;
    std::string first;
  };
  for (const Case& each :
       {Case{"README.md", ten_minutes}, Case{"quorlith.1", ten_minutes}, Case{"README.md", hook},
        Case{"quorlith.1", hook}, Case{"quorlith.1", nightly}}) {
    SCOPED_TRACE(each.doc + ": " + each.first);
    const std::string crontab = block(each.doc, each.first);
    const SysopMachine machine;
    machine.board("3");
    const std::vector<CronJob> worked = run_crontab(machine, crontab);
    ASSERT_EQ(worked.size(), 1U);
    EXPECT_EQ(worked[0].status, 0) << worked[0].mail;
    EXPECT_NE(read_file(machine.path("board/cookie.asc")).find("-=-\r\n"), std::string::npos);
    // Nothing of a run is left in the board's directory: no scratch directory, no log; a run
    // in the board itself leaves the screens' lock file, the hook's run leaves it in its
    // scratch directory.
    std::vector<std::string> left{"cookie.asc", "fortunes.dat", "info.bbs", "vpq.txt"};
    if (each.first != hook) {
      left.insert(left.begin() + 3, "quorlith.lck");
    }
    EXPECT_EQ(file_names(machine.path("board")), left);
    if (each.first == nightly) {
      // The delay is a whole number of seconds below an hour, under a shell without $RANDOM.
      const std::string calls = read_file(machine.path("calls"));
      const std::string delay = calls.substr(calls.rfind(' ') + 1);
      ASSERT_NE(calls.find("/sleep "), std::string::npos) << calls;
      ASSERT_GT(delay.size(), 1U) << calls;
      EXPECT_LT(std::atoi(delay.c_str()), 3600) << calls;
      EXPECT_EQ(delay.find_first_not_of("0123456789\n"), std::string::npos) << calls;
      continue;  // cron mails its whole console: the banner every night, by design
    }
    EXPECT_EQ(worked[0].mail, "");
    fs::remove(machine.path("board/vpq.txt"));
    const std::vector<CronJob> failed = run_crontab(machine, crontab);
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_NE(failed[0].mail.find("Error 53 at pgm-ctr: 103"), std::string::npos) << failed[0].mail;
  }
}

// The rules the emulation applies are cron's: the line with a random delay that the manual
// once gave is cut at its "%" and never runs the program.
TEST(DocRecipes, CronCutsAJobLineAtItsFirstPercentSign) {
  POSIX_ONLY();
  EXPECT_EQ(cron_command("printf '%s' a\\%b%x%y"),
            (std::pair<std::string, std::string>{"printf '", "s' a%b\nx\ny"}));
  const SysopMachine machine;
  machine.board("3");
  const std::vector<CronJob> jobs =
      run_crontab(machine, "0 4 * * *  sleep $((RANDOM % 3600)); cd /srv/bbs/text && quorlith\n");
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_NE(jobs[0].status, 0);
  EXPECT_FALSE(fs::exists(machine.path("board/cookie.asc")));
}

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

TEST(DocRecipes, LogonScriptLogsOnlyAReport) {
  POSIX_ONLY();
  const std::string script = block("quorlith.1", "cd /srv/bbs/display || exit 0");
  const SysopMachine machine;
  machine.board("3");
  EXPECT_EQ(machine.shell(script, machine.path("home")).status, 0);
  EXPECT_FALSE(fs::exists(machine.path("quorlith.log")));
  EXPECT_TRUE(fs::exists(machine.path("board/cookie.asc")));
  fs::remove(machine.path("board/fortunes.dat"));
  EXPECT_EQ(machine.shell(script, machine.path("home")).status, 0);
  EXPECT_EQ(read_file(machine.path("quorlith.log")), "Error 53 at pgm-ctr: 301\n");
}

const std::string WISDOM = "/usr/share/games/fortunes/wisdom";

TEST(DocRecipes, FirstBoardOfTheReadme) {
  POSIX_ONLY();
  if (!fs::exists(WISDOM)) {
    GTEST_SKIP() << "Debian's fortunes package is not installed";
  }
  const SysopMachine machine;
  // The repository as the README's reader has it: its examples, and the programs in build/.
  fs::create_directories(machine.path("repository"));
  fs::create_directory_symlink(SOURCE + "/examples", machine.path("repository/examples"));
  fs::create_directory_symlink(machine.path("bin"), machine.path("repository/build"));
  const ProcessRun run = machine.shell(
      block("README.md",
            "sudo apt-get install fortunes                  # optional: collections to import"),
      machine.path("repository"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(file_names(machine.path("home/myboard")),
            (std::vector<std::string>{"banner.txt", "cookie.ans", "cookie.asc", "fortunes.dat",
                                      "info.bbs", "quorlith.lck", "ren.asc", "vpq.txt"}))
      << run.out << run.err;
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

// The README's logon batch file and its event line for Mystic, run by cmd with the zip's
// bin\ standing for this build's directory.
TEST(DocRecipes, WindowsRecipesRunUnderCmd) {
#ifndef _WIN32
  GTEST_SKIP() << "batch files run where the tests run on Windows, under wine";
#else
  const TemporaryDirectory scratch("windows");
  const auto windows_name = [](const fs::path& path) {
    return fs::absolute(path).make_preferred().string();
  };
  const PathMap paths = {
      {"C:\\quorlith\\bin", windows_name(fs::path(QUORLITH_BINARY).parent_path())},
      {"C:\\bbs\\text", windows_name(scratch.path() / "board")},
      {"C:\\mystic\\themes\\default\\text", windows_name(scratch.path() / "board")},
      {"C:\\bbs\\quorlith.log", windows_name(scratch.path() / "quorlith.log")}};
  const std::string readme = read_file(SOURCE + "/README.md");
  const std::size_t event = readme.find("`cmd /c \"cd /d C:\\mystic");
  ASSERT_NE(event, std::string::npos);
  const std::string event_line = readme.substr(event + 1, readme.find('`', event + 1) - event - 1);
  // The event line is given bin\ on PATH, as the README asks; the batch file sets it itself.
  const std::string on_path =
      "@set PATH=" + windows_name(fs::path(QUORLITH_BINARY).parent_path()) + ";%PATH%\r\n";
  for (const std::string& recipe : {block("README.md", "@echo off"), on_path + event_line + "\n"}) {
    SCOPED_TRACE(recipe);
    fs::create_directories(scratch.path() / "board");
    scratch.write("board/vpq.txt", dos_lines({"3", "Header", "-=-"}));
    scratch.write("board/fortunes.dat", dos_lines({"1", "*", "#1", "Look before you leap.", "*"}));
    std::string batch;
    for (const std::string& line : output_lines(mapped(recipe, paths))) {
      batch += line + "\r\n";
    }
    scratch.write("recipe.bat", batch);
    const ProcessRun run = run_host_program(
        scratch.path().string(), {"cmd", "/c", scratch.path("recipe.bat")}, scratch.path("run"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(scratch.read("board/cookie.asc"),
              dos_lines({"Header", "-=-", "Look before you leap.", "-=-"}));
    fs::remove_all(scratch.path() / "board");
  }
#endif
}

}  // namespace
}  // namespace quorlith::testing
