// The docs' recipes for scheduling, logging and installing, run exactly as written by the
// account each names, on a sysop's machine of the test's own (docs/sysop_machine.h): the
// board's account can write its board and nothing of root's, cron's rules hold, and the
// programs are where the package or a source install puts them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "docs/doc_blocks.h"
#include "docs/sysop_machine.h"
#include "support/board.h"
#include "support/costly.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing::docs {
namespace {

// The block, which must be there once, and who the table says runs it.
std::pair<std::string, Who> recipe(const std::string& doc, const std::string& first) {
  const std::string text = block(doc, first);
  EXPECT_NE(text, "") << doc << ": a block beginning " << first;
  const std::optional<Who> who = runner(doc, first);
  EXPECT_TRUE(who.has_value()) << doc << ": no row for " << first;
  return {text, who.value_or(Who::nobody)};
}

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

// Runs every job of a crontab once as `who`, as cron starts them: in the account's home, with
// cron's PATH and SHELL and the crontab's own NAME=value lines.
std::vector<CronJob> run_crontab(const SysopMachine& machine, Who who, const std::string& crontab) {
  std::vector<std::string> variables;
  std::string shell = "/bin/sh";
  std::vector<CronJob> jobs;
  for (const std::string& line : output_lines(crontab)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos && line.find(' ') > equals) {
      if (line.rfind("SHELL=", 0) == 0) {
        shell = line.substr(equals + 1);
      } else if (line.rfind("MAILTO=", 0) != 0) {
        variables.push_back(line);
      }
      continue;
    }
    std::size_t at = 0;
    for (int field = 0; field < 5; ++field) {
      at = line.find_first_not_of(' ', line.find(' ', at));
    }
    const auto [command, input] = cron_command(line.substr(at));
    const ProcessRun run = machine.run(
        who, command + "\n", who == Who::board ? BOARD.home : "/root", input, shell, variables);
    jobs.push_back({run.status, run.out + run.err});
  }
  return jobs;
}

const std::vector<std::string> BOARD_FILES = {"cookie.asc", "fortunes.dat", "info.bbs", "vpq.txt"};

TEST(DocAccounts, CrontabsOfTheBoardsAccount) {
  NEEDS_MACHINE();
  const std::string nightly =
      "0 4 * * * sleep $(shuf -i 0-3599 -n 1); cd /srv/bbs/text && quorlith";
  const std::pair<const char*, std::string> crontabs[] = {
      {"README.md", "# the crontab of the board's account"},
      {"README.md", "# the crontab of the board's account, with a log"},
      {"quorlith.1", "MAILTO=sysop"},
      {"quorlith.1", "*/10 * * * * /usr/share/quorlith/fresh-screens.sh /srv/bbs/text"},
      {"quorlith.1", nightly}};
  for (const auto& [doc, first] : crontabs) {
    SCOPED_TRACE(std::string(doc) + ": " + first);
    const auto [crontab, who] = recipe(doc, first);
    EXPECT_EQ(who, Who::board);
    const SysopMachine machine;
    machine.board("3");
    const std::vector<CronJob> worked = run_crontab(machine, who, crontab);
    ASSERT_EQ(worked.size(), 1U);
    EXPECT_EQ(worked[0].status, 0) << worked[0].mail;
    EXPECT_NE(read_file(machine.path("srv/bbs/text/cookie.asc")).find("-=-\r\n"),
              std::string::npos);
    // Nothing of a run is left in the board's text directory: no scratch directory, no log.
    EXPECT_EQ(file_names(machine.path("srv/bbs/text")), BOARD_FILES);
    if (first == nightly) {
      // The delay is a whole number of seconds below an hour, under a shell without $RANDOM.
      const std::string calls = read_file(machine.path("tmp/calls"));
      const std::string delay = calls.substr(calls.rfind(' ') + 1);
      ASSERT_NE(calls.find("/sleep "), std::string::npos) << calls;
      ASSERT_GT(delay.size(), 1U) << calls;
      EXPECT_LT(std::atoi(delay.c_str()), 3600) << calls;
      EXPECT_EQ(delay.find_first_not_of("0123456789\n"), std::string::npos) << calls;
      continue;  // cron mails its whole console: the banner every night, by design
    }
    EXPECT_EQ(worked[0].mail, "");
    fs::remove(machine.path("srv/bbs/text/vpq.txt"));
    const std::vector<CronJob> failed = run_crontab(machine, who, crontab);
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_NE(failed[0].mail.find("Error 53 at pgm-ctr: 103"), std::string::npos) << failed[0].mail;
  }
}

// The machine is as strict as a real one: the line the docs once gave the board's account,
// logging to root's /var/log, never starts the program, and a "%" cuts a job line.
TEST(DocAccounts, TheBoardsAccountCannotWriteRootsLog) {
  NEEDS_MACHINE();
  EXPECT_EQ(cron_command("printf '%s' a\\%b%x%y"),
            (std::pair<std::string, std::string>{"printf '", "s' a%b\nx\ny"}));
  const SysopMachine machine;
  machine.board("3");
  for (const char* crontab :
       {"LOG=/var/log/quorlith.log\n*/10 * * * * cd /srv/bbs/text && quorlith >$LOG 2>&1 || cat "
        "$LOG\n",
        "0 4 * * * sleep $((RANDOM % 3600)); cd /srv/bbs/text && quorlith\n"}) {
    SCOPED_TRACE(crontab);
    const std::vector<CronJob> jobs = run_crontab(machine, Who::board, crontab);
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_NE(jobs[0].status, 0);
    EXPECT_FALSE(fs::exists(machine.path("srv/bbs/text/cookie.asc")));
  }
  // As root the same log line works: the account, not the line, is what failed.
  const std::vector<CronJob> as_root = run_crontab(
      machine, Who::root,
      "LOG=/var/log/quorlith.log\n*/10 * * * * cd /srv/bbs/text && quorlith >$LOG 2>&1\n");
  ASSERT_EQ(as_root.size(), 1U);
  EXPECT_EQ(as_root[0].status, 0) << as_root[0].mail;
}

TEST(DocAccounts, LogonScriptsLogOnlyAReport) {
  NEEDS_MACHINE();
  const std::pair<const char*, const char*> scripts[] = {
      {"README.md", "cd /srv/bbs/text || exit 0"}, {"quorlith.1", "cd /srv/bbs/display || exit 0"}};
  for (const auto& [doc, first] : scripts) {
    SCOPED_TRACE(doc);
    const auto [script, who] = recipe(doc, first);
    const std::string text =
        std::string(first).find("display") != std::string::npos ? "display" : "text";
    const SysopMachine machine;
    machine.board("3", text);
    EXPECT_EQ(machine.run(who, script, BOARD.home).status, 0);
    EXPECT_FALSE(fs::exists(machine.path("srv/bbs/quorlith.log")));
    EXPECT_TRUE(fs::exists(machine.path("srv/bbs/" + text + "/cookie.asc")));
    fs::remove(machine.path("srv/bbs/" + text + "/fortunes.dat"));
    EXPECT_EQ(machine.run(who, script, BOARD.home).status, 0);
    EXPECT_EQ(read_file(machine.path("srv/bbs/quorlith.log")), "Error 53 at pgm-ctr: 301\n");
  }
}

TEST(DocAccounts, FirstBoardFromTheInstalledPrograms) {
  NEEDS_MACHINE();
  const auto [copy, who] =
      recipe("README.md", "cp -r /usr/share/doc/quorlith/examples/bbs ~/myboard");
  const SysopMachine machine;
  const ProcessRun run = machine.run(who, copy, SYSOP.home);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(file_names(machine.path("home/sysop/myboard")),
            (std::vector<std::string>{"banner.txt", "cookie.ans", "cookie.asc", "fortunes.dat",
                                      "info.bbs", "ren.asc", "vpq.txt"}));
  EXPECT_NE(run.out.find("\x1b["), std::string::npos) << "the preview shows the colours";
  if (!fs::exists("/usr/share/games/fortunes/wisdom")) {
    GTEST_SKIP() << "Debian's fortunes package is not installed";
  }
  const auto [own, also] = recipe("README.md", "sudo apt-get install fortunes");
  const ProcessRun imported = machine.run(also, "cd ~/myboard\n" + own, SYSOP.home);
  EXPECT_EQ(imported.status, 0) << imported.out << imported.err;
  EXPECT_NE(read_file(machine.path("home/sysop/myboard/fortunes.dat")),
            read_file(SOURCE + "/examples/bbs/fortunes.dat"));
}

TEST(DocAccounts, RootHandsTheBoardToItsAccount) {
  NEEDS_MACHINE();
  const auto [setup, who] = recipe("README.md", "chown -R bbs: /srv/bbs");
  EXPECT_EQ(who, Who::root);
  const SysopMachine machine;
  machine.board("1");
  machine.hand_to({"root", 0, "/root"}, "srv/bbs");
  // The check, run for the board's account, finds what its runs would be refused.
  const std::string check = setup.substr(setup.find('\n') + 1);
  EXPECT_EQ(machine.run(who, check).status, 1);
  const ProcessRun run = machine.run(who, setup);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(machine.run(Who::board, "cd /srv/bbs/text && quorlith\n").status, 0);
}

TEST(DocAccounts, HookOfASourceInstallUnderCron) {
  NEEDS_MACHINE();
  const auto [crontab, who] =
      recipe("docs/building.md", "# the crontab of the board's account, after a source install");
  const SysopMachine machine(false);
  machine.install("local");
  machine.board("3");
  const std::vector<CronJob> jobs = run_crontab(machine, who, crontab);
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].status, 0) << jobs[0].mail;
  EXPECT_EQ(jobs[0].mail, "");
  EXPECT_EQ(file_names(machine.path("srv/bbs/text")), BOARD_FILES);
  // A hook copied away from the programs finds none on cron's PATH, and takes QUORLITH=.
  ASSERT_EQ(
      machine.run(Who::root, "cp /usr/local/share/quorlith/fresh-screens.sh /srv/hook\n").status,
      0);
  const std::vector<CronJob> lost =
      run_crontab(machine, who, "*/10 * * * * /srv/hook /srv/bbs/text\n");
  ASSERT_EQ(lost.size(), 1U);
  EXPECT_EQ(lost[0].status, 1);
  EXPECT_NE(lost[0].mail.find("quorlith: not found"), std::string::npos) << lost[0].mail;
  const std::vector<CronJob> told = run_crontab(
      machine, who, "QUORLITH=/usr/local/bin/quorlith\n*/10 * * * * /srv/hook /srv/bbs/text\n");
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told[0].status, 0) << told[0].mail;
}

// The quick start of a fresh source tree, then the install it documents, then the hook of
// that install from the board account's crontab: the install finds all it takes in the build.
TEST(DocAccounts, InstallAfterTheQuickStart) {
  QUORLITH_COSTLY_CASE();
  NEEDS_MACHINE();
  if (!cross_emulator().empty()) {
    GTEST_SKIP() << "the quick start builds for the host, not for the emulated target";
  }
  const SysopMachine machine(false);
  const fs::path tree = machine.path("home/sysop/quorlith");
  fs::create_directories(tree);
  for (const auto& entry : fs::directory_iterator(SOURCE)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("build", 0) != 0 && name != "run" && name != ".git") {
      fs::copy(entry.path(), tree / name, fs::copy_options::recursive);
    }
  }
  const auto [quick_start, developer] =
      recipe("docs/building.md",
             "scripts/run-example.sh   # builds the programs and their manual pages, runs "
             "quorlith on a copy of examples/bbs (in run/)");
  const ProcessRun built = machine.run(developer, quick_start, "/home/sysop/quorlith");
  ASSERT_EQ(built.status, 0) << built.out << built.err;
  const auto [install, root] =
      recipe("docs/building.md", "cmake --install build --prefix /usr/local");
  const ProcessRun installed = machine.run(root, install, "/home/sysop/quorlith");
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  for (const char* name : {"bin/quorlith", "bin/quorlith-check", "share/man/man1/quorlith.1.gz",
                           "share/doc/quorlith/changelog.gz", "share/quorlith/fresh-screens.sh",
                           "share/doc/quorlith/examples/systemd/quorlith.timer"}) {
    EXPECT_TRUE(fs::exists(machine.path("local/") + name)) << name;
  }
  machine.board("3");
  const auto [crontab, board] =
      recipe("docs/building.md", "# the crontab of the board's account, after a source install");
  const std::vector<CronJob> jobs = run_crontab(machine, board, crontab);
  ASSERT_EQ(jobs.size(), 1U);
  EXPECT_EQ(jobs[0].status, 0) << jobs[0].mail;
  EXPECT_EQ(file_names(machine.path("srv/bbs/text")), BOARD_FILES);
}

TEST(DocAccounts, SystemdUnitsVerify) {
  NEEDS_MACHINE();
  if (find_program("systemd-analyze").empty()) {
    GTEST_SKIP() << "systemd-analyze is not installed";
  }
  const SysopMachine machine;
  machine.board("3");
  const std::string units = "/usr/share/doc/quorlith/examples/systemd/";
  const ProcessRun verify =
      machine.run(Who::root, "systemd-analyze verify " + units + "quorlith.timer " + units +
                                 "quorlith.service\n");
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.out + verify.err, "");
  // What the service starts, as the account it names.
  const std::string service = read_file(SOURCE + "/examples/systemd/quorlith.service");
  const auto value = [&service](const std::string& name) {
    const std::size_t at = service.find("\n" + name + "=");
    return at == std::string::npos
               ? std::string()
               : service.substr(at + name.size() + 2,
                                service.find('\n', at + 1) - at - name.size() - 2);
  };
  EXPECT_EQ(value("User"), BOARD.name);
  EXPECT_NE(read_file(SOURCE + "/examples/systemd/quorlith.timer").find("\nRandomizedDelaySec="),
            std::string::npos);
  const ProcessRun started = machine.run(Who::board, value("ExecStart") + "\n");
  EXPECT_EQ(started.status, 0) << started.out << started.err;
  EXPECT_EQ(file_names(machine.path("srv/bbs/text")), BOARD_FILES);
}

TEST(DocAccounts, ExplainOfTheReadme) {
  NEEDS_MACHINE();
  const auto [explain, who] =
      recipe("README.md", "quorlith-check --explain \"Error 53 at pgm-ctr: 301\"");
  const SysopMachine machine;
  for (const std::string& line : output_lines(explain)) {
    SCOPED_TRACE(line);
    const ProcessRun run = machine.run(who, line + "\n", SYSOP.home);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("What: error"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace quorlith::testing::docs
