// A sysop's machine for the docs' recipes, so that each runs exactly as written, as the
// account that its document names: a mount namespace of the test's own, in which /srv, /home,
// /tmp and /var/log are scratch directories, an install of this build lies over /usr, and the
// board's account bbs and the sysop's account sysop exist. Nothing of it reaches the real
// machine, and no path of a recipe is changed. It needs root (for the namespace) and
// unshare; a test without them skips, saying so.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "docs/doc_blocks.h"
#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quorlith::testing::docs {

namespace fs = std::filesystem;

inline std::string single_quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Why this host cannot lay out the machine, or "" when it can.
inline std::string why_no_machine() {
#ifdef _WIN32
  return "the recipes of a POSIX shell; the Windows ones run in their own test";
#else
  if (geteuid() != 0) {
    return "the recipes run as their accounts in a mount namespace, which needs root";
  }
  for (const char* tool : {"unshare", "setpriv", "mount"}) {
    if (find_program(tool).empty()) {
      return std::string(tool) + " is not installed (Debian: util-linux, mount)";
    }
  }
  return {};
#endif
}

// The accounts that the recipes name, numbered clear of the host's own.
struct Account {
  const char* name;
  int id;
  const char* home;
};
inline const Account BOARD{"bbs", 64100, "/srv/bbs"};
inline const Account SYSOP{"sysop", 64101, "/home/sysop"};

class SysopMachine {
 public:
  // `install_over_usr`: this build installed under /usr, as the package puts it.
  explicit SysopMachine(bool install_over_usr = true) : root_("machine") {
    for (const char* directory :
         {"srv/bbs/text", "home/sysop", "tmp", "log", "usr", "local", "etc"}) {
      fs::create_directories(root_.path() / directory);
    }
    fs::permissions(root_.path(),
                    fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::permissions(root_.path() / "tmp", fs::perms::all | fs::perms::sticky_bit);
    accounts();
    if (install_over_usr) {
      install("usr");
    }
    // Nobody waits an hour, or gives a password: the stand-ins write down how they were
    // called, in the machine's /tmp.
    for (const char* program : {"sleep", "sudo"}) {
      executable("usr/bin/" + std::string(program), "#!/bin/sh\necho \"$0 $*\" >>/tmp/calls\n");
    }
  }

  std::string path(std::string_view name) const { return root_.path(name); }

  // Installs this build under the machine's `prefix` ("usr" or "local"), programs that a cross
  // build's emulator must start behind a wrapper that starts them so.
  void install(const std::string& prefix) const {
    const ProcessRun run = run_host_program(
        path(""),
        {QUORLITH_CMAKE_COMMAND, "--install", QUORLITH_BUILD_DIR, "--prefix", path(prefix)},
        path("install"));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (cross_emulator().empty()) {
      return;
    }
    fs::create_directories(root_.path() / prefix / "lib/quorlith");
    for (const char* program : {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"}) {
      const std::string real =
          "/" + std::string(prefix == "usr" ? "usr" : "usr/local") + "/lib/quorlith/" + program;
      fs::rename(root_.path() / prefix / "bin" / program,
                 root_.path() / prefix / "lib/quorlith" / program);
      std::string words;
      for (const std::string& word : cross_emulator()) {
        words += single_quoted(word) + " ";
      }
      executable(prefix + "/bin/" + program,
                 std::string("#!/bin/sh\nexec ").append(words).append(real).append(" \"$@\"\n"));
    }
  }

  // A board of the board's account in /srv/bbs/`text`.
  void board(const std::string& run_mode, const std::string& text = "text") const {
    const std::string at = "srv/bbs/" + text + "/";
    fs::create_directories(path(at));
    write_file(path(at + "vpq.txt"), dos_lines({run_mode, "Header", "-=-"}));
    write_file(path(at + "fortunes.dat"), dos_lines({"2", "*", "#1", "Look before you leap.", "*",
                                                     "#2", "Haste makes waste.", "*"}));
    write_file(path(at + "info.bbs"), dos_lines({"Welcome", "*"}));
    hand_to(BOARD, "srv/bbs");
  }

  // Makes `name` and all below it the account's, as chown -R would.
  void hand_to(const Account& account, const std::string& name) const {
    const ProcessRun run = run_host_program(
        path(""),
        {"chown", "-R", std::to_string(account.id) + ":" + std::to_string(account.id), path(name)},
        path("chown"));
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // Runs `command` with sh -c in the machine, in `directory` (a path of the machine), as the
  // account `who` names, with the environment cron gives a job (or a login shell, for the
  // sysop): HOME, LOGNAME, SHELL=/bin/sh and PATH. `input` is its standard input.
  ProcessRun run(Who who, const std::string& command, const std::string& directory = "/",
                 const std::string& input = {}, const std::string& shell = "/bin/sh",
                 const std::vector<std::string>& variables = {}) const {
    write_file(path("tmp/command.sh"), command);
    std::string as;
    std::string home = "/root";
    std::string name = "root";
    std::string search = "/usr/bin:/bin";
    if (who == Who::board || who == Who::sysop) {
      const Account& account = who == Who::board ? BOARD : SYSOP;
      as = "setpriv --reuid=" + std::string(account.name) + " --regid=" + account.name +
           " --init-groups ";
      home = account.home;
      name = account.name;
    }
    if (who == Who::sysop || who == Who::root) {
      search = "/usr/local/bin:/usr/bin:/bin";
    }
    std::string environment =
        "HOME=" + home + " LOGNAME=" + name + " USER=" + name + " SHELL=/bin/sh PATH=" + search;
    for (const std::string& variable : variables) {
      environment += " " + single_quoted(variable);
    }
    const std::string machine = root_.path().string();
    const std::string lay_out =
        "set -e\n"
        "m=" +
        single_quoted(machine) +
        "\n"
        "mount --bind \"$m/srv\" /srv\n"
        "mount --bind \"$m/home\" /home\n"
        "mount --bind \"$m/log\" /var/log\n"
        "mount -t overlay overlay -o lowerdir=\"$m/usr\":/usr /usr\n"
        "mount --bind \"$m/local\" /usr/local\n"
        "mount --bind \"$m/etc/passwd\" /etc/passwd\n"
        "mount --bind \"$m/etc/group\" /etc/group\n"
        "mount --bind \"$m/tmp\" /tmp\n"
        "cd " +
        single_quoted(directory) +
        "\n"
        "set +e\n"
        "exec " +
        as + "env -i " + environment + " " + shell + " /tmp/command.sh\n";
    write_file(path("lay-out.sh"), lay_out);
    RunOptions options;
    options.input = input;
    return run_host_program(
        path(""), {"unshare", "--mount", "--propagation", "private", "/bin/sh", path("lay-out.sh")},
        path("run"), options);
  }

 private:
  void accounts() const {
    std::string passwd = read_file("/etc/passwd");
    std::string group = read_file("/etc/group");
    for (const Account& account : {BOARD, SYSOP}) {
      const std::string id = std::to_string(account.id);
      passwd.append(account.name).append(":x:").append(id).append(":").append(id);
      passwd.append("::").append(account.home).append(":/bin/sh\n");
      group.append(account.name).append(":x:").append(id).append(":\n");
    }
    write_file(root_.path() / "etc/passwd", passwd);
    write_file(root_.path() / "etc/group", group);
    hand_to(SYSOP, "home/sysop");
  }

  void executable(const std::string& name, const std::string& text) const {
    fs::create_directories((root_.path() / name).parent_path());
    write_file(root_.path() / name, text);
    fs::permissions(root_.path() / name, fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
  }

  TemporaryDirectory root_;
};

#define NEEDS_MACHINE()                                         \
  if (const std::string why = why_no_machine(); !why.empty()) { \
    GTEST_SKIP() << why;                                        \
  }                                                             \
  (void)0

}  // namespace quorlith::testing::docs
