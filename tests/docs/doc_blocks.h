// The command blocks that the README, the documents of docs/ and the manual pages give their
// readers, and the table that says who runs each and which test runs it: a block added to a
// document has no row until someone says how it is proved.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temporary_directory.h"

namespace quorlith::testing::docs {

struct Block {
  std::string doc;   // "README.md", "docs/windows.md" or "quorlith.1"
  std::string text;  // the lines as a reader copies them, each ending in "\n"
};

inline const std::string SOURCE = QUORLITH_SOURCE_DIR;

inline std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// What names a block in the table: its first line, or for a script the first after "#!",
// and for a batch file the first after "@echo off".
inline std::string key(const std::string& text) {
  const std::string first = first_line(text);
  const bool opener = first.rfind("#!", 0) == 0 || first == "@echo off";
  return opener ? first_line(text.substr(first.size() + 1)) : first;
}

// The fenced blocks of a Markdown file, `doc` relative to the source.
inline std::vector<Block> markdown_blocks(const std::string& doc) {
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
inline std::string unescape_roff(const std::string& line) {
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
inline std::vector<Block> manual_blocks(const std::string& page) {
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

// Every document a reader is pointed to: the README, docs/*.md, the manual pages.
inline std::vector<Block> all_blocks() {
  std::vector<std::string> documents = {"README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(SOURCE + "/docs")) {
    if (entry.path().extension() == ".md") {
      documents.push_back("docs/" + entry.path().filename().string());
    }
  }
  std::vector<Block> blocks;
  for (const std::string& doc : documents) {
    for (Block& block : markdown_blocks(doc)) {
      blocks.push_back(std::move(block));
    }
  }
  for (const char* page :
       {"quorlith.1", "quorlith-check.1", "quorlith-import.1", "quorlith-show.1"}) {
    for (Block& block : manual_blocks(page)) {
      blocks.push_back(std::move(block));
    }
  }
  return blocks;
}

// Who runs a block, as its document says.
enum class Who {
  root,       // the machine's administrator
  board,      // the board's own account, bbs: its crontab, its logon event
  sysop,      // the sysop at a shell, as any account of their own
  developer,  // someone working in the source tree
  windows,    // the sysop of a Windows board, in cmd
  nobody,     // no one: it is output or a file's content
};

struct Recipe {
  const char* doc;
  const char* first_line;  // its key
  Who who;
  const char* how;  // the test that runs it, or why none can
};

// A block shared by two documents is one row in each: a document never has two alike.
inline const Recipe RECIPES[] = {
    // The README: the sysop's guide.
    {"README.md", "sudo apt install ./quorlith_1.0_$(dpkg --print-architecture).deb", Who::root,
     "not runnable here: installs a package as root; Install.* installs this build"},
    {"README.md", "cp -r /usr/share/doc/quorlith/examples/bbs ~/myboard", Who::sysop,
     "DocAccounts.FirstBoardFromTheInstalledPrograms"},
    {"README.md", "sudo apt-get install fortunes", Who::sysop,
     "DocAccounts.FirstBoardFromTheInstalledPrograms"},
    {"README.md", "chown -R bbs: /srv/bbs", Who::root, "DocAccounts.RootHandsTheBoardToItsAccount"},
    {"README.md", "# the crontab of the board's account", Who::board,
     "DocAccounts.CrontabsOfTheBoardsAccount"},
    {"README.md", "# the crontab of the board's account, with a log", Who::board,
     "DocAccounts.CrontabsOfTheBoardsAccount"},
    {"README.md",
     "cp /usr/share/doc/quorlith/examples/systemd/quorlith.service /etc/systemd/system/", Who::root,
     "not runnable here: needs a running systemd; DocAccounts.SystemdUnitsVerify checks the "
     "units it installs"},
    {"README.md", "cd /srv/bbs/text || exit 0", Who::board,
     "DocAccounts.LogonScriptsLogOnlyAReport"},
    {"README.md", "quorlith-check --explain \"Error 53 at pgm-ctr: 301\"", Who::sysop,
     "DocAccounts.ExplainOfTheReadme"},
    {"README.md", "3", Who::nobody, "DocRecipes.FortuneFileOfTheReadmePassesTheCheck"},
    // Building and packaging.
    {"docs/building.md", "apt-get install cmake ninja-build g++ libgtest-dev", Who::root,
     "not runnable here: installs the build's own packages"},
    {"docs/building.md",
     "scripts/run-example.sh   # builds the programs and their manual pages, runs quorlith on "
     "a copy of examples/bbs (in run/)",
     Who::developer, "DocAccounts.InstallAfterTheQuickStart (long)"},
    {"docs/building.md", "cmake --install build --prefix /usr/local", Who::root,
     "DocAccounts.InstallAfterTheQuickStart (long); DocAccounts.HookOfASourceInstallUnderCron "
     "installs this build so"},
    {"docs/building.md", "# the crontab of the board's account, after a source install", Who::board,
     "DocAccounts.HookOfASourceInstallUnderCron"},
    {"docs/building.md",
     "cmake --preset default           # build/, with g++; `cmake --list-presets` lists the "
     "others",
     Who::developer, "not runnable here: it is the build these tests come from"},
    {"docs/developing.md",
     "scripts/test.sh                  # the preset default, its tests with the long ones",
     Who::developer, "not runnable here: it is the test run these tests are part of"},
    {"docs/building.md", "scripts/package.sh", Who::developer,
     "not runnable here: minutes long; .ci/run runs it"},
    {"docs/building.md",
     "scripts/package.sh aarch64-linux-gnu     # "
     "build-package-aarch64-linux-gnu/quorlith_1.0_arm64.deb",
     Who::developer,
     "not runnable here: cross builds of their own, minutes long; .ci/run runs them"},
    {"docs/building.md",
     "cmake -S . -B build-windows -G Ninja "
     "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake "
     "-DCMAKE_BUILD_TYPE=Release -DQUORLITH_TESTS=OFF && cmake --build build-windows "
     "&& (cd build-windows && cpack)",
     Who::developer, "not runnable here: a cross build of its own, minutes long"},
    // The Windows sysop's guide.
    {"docs/windows.md", "xcopy /e /i C:\\quorlith\\example-board %USERPROFILE%\\myboard",
     Who::windows, "DocRecipes.WindowsRecipesRunUnderCmd"},
    {"docs/windows.md", "rem A fresh fortune for the next caller, from the board's logon event.",
     Who::windows, "DocRecipes.WindowsRecipesRunUnderCmd"},
    {"docs/windows.md",
     "rem Fresh screens, moved into the board's folder only when the run "
     "succeeded.",
     Who::windows, "DocRecipes.WindowsRecipesRunUnderCmd"},
    {"docs/windows.md",
     "C:\\quorlith\\bin\\quorlith-check.exe --explain \"Error 53 at pgm-ctr: 301\"", Who::windows,
     "DocRecipes.WindowsRecipesRunUnderCmd"},
    // The manual pages.
    {"quorlith.1", "board=${1:?usage: fresh-screens.sh BOARD_TEXT_DIRECTORY}", Who::board,
     "DocRecipes.HookTakesARelativeBoardDirectory"},
    {"quorlith.1", "*/10 * * * * /usr/share/quorlith/fresh-screens.sh /srv/bbs/text", Who::board,
     "DocAccounts.CrontabsOfTheBoardsAccount"},
    {"quorlith.1", "MAILTO=sysop", Who::board, "DocAccounts.CrontabsOfTheBoardsAccount"},
    {"quorlith.1", "0 4 * * * sleep $(shuf -i 0-3599 -n 1); cd /srv/bbs/text && quorlith",
     Who::board, "DocAccounts.CrontabsOfTheBoardsAccount"},
    {"quorlith.1", "cd /srv/bbs/display || exit 0", Who::board,
     "DocAccounts.LogonScriptsLogOnlyAReport"},
    {"quorlith.1", "quorlith-check /srv/bbs/display", Who::board, "DocRecipes.CheckExamples"},
    {"quorlith-check.1", "fortunes.dat:1: The count says 40, the file has 38 entries:", Who::nobody,
     "output, not a command"},
    {"quorlith-check.1", "vpq.txt: Mended by --fix: 3 LF-only line ends made CR LF;", Who::nobody,
     "output, not a command"},
    {"quorlith-check.1", "quorlith-check /srv/bbs/display && echo ready", Who::board,
     "DocRecipes.CheckExamples"},
    {"quorlith-check.1", "mkdir /tmp/trial", Who::board, "DocRecipes.CheckExamples"},
    {"quorlith-check.1", "$ quorlith-check --explain \"Error 75 at pgm-ctr: 202\"", Who::sysop,
     "DocRecipes.CheckExamples"},
    {"quorlith-import.1", "quorlith-import: read 412 entries, wrote 380 to fortunes.dat,",
     Who::nobody, "output, not a command"},
    {"quorlith-import.1", "cd /srv/bbs/display", Who::board, "DocRecipes.ImportExamples"},
    {"quorlith-import.1", "zcat proverbs.gz |", Who::board, "DocRecipes.ImportExamples"},
    {"quorlith-import.1", "quorlith-import --force ~/off/limericks", Who::board,
     "DocRecipes.ImportExamples"},
    {"quorlith-show.1", "cd /srv/bbs/display && quorlith-show --width 80 cookie.ans", Who::board,
     "DocRecipes.ShowExamples"},
    {"quorlith-show.1", "quorlith-show --no-clear | less -R", Who::board,
     "DocRecipes.ShowExamples"},
    {"quorlith-show.1", "quorlith-show - < submitted.ans", Who::board, "DocRecipes.ShowExamples"},
};

// The block of `doc` whose key is `first`, or "" when there is not exactly one (which the
// table's own test reports).
inline std::string block(const std::string& doc, const std::string& first) {
  std::vector<std::string> found;
  for (const Block& candidate : all_blocks()) {
    if (candidate.doc == doc && key(candidate.text) == first) {
      found.push_back(candidate.text);
    }
  }
  return found.size() == 1 ? found.front() : std::string();
}

// Who the table says runs the block of `doc` whose key is `first`.
inline std::optional<Who> runner(const std::string& doc, const std::string& first) {
  for (const Recipe& recipe : RECIPES) {
    if (recipe.doc == doc && recipe.first_line == first) {
      return recipe.who;
    }
  }
  return std::nullopt;
}

}  // namespace quorlith::testing::docs
