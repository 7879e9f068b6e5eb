// --help and --version of the built programs, and quorlith-show on the screens a real run
// wrote, each run in a board directory of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "support/board.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

const std::string QUORLITH = QUORLITH_BINARY;
const std::string SHOW = QUORLITH_SHOW_BINARY;

// A board directory, and a directory beside it for what the runs print, so that the board
// holds only the board's own files.
struct Scratch {
  TemporaryDirectory board{"board"};
  TemporaryDirectory captures{"captures"};

  void write(const std::string& name, const std::string& bytes) const { board.write(name, bytes); }
  std::string read(const std::string& name) const { return board.read(name); }
  std::vector<std::string> names() const { return board.names(); }
  std::string path(const std::string& name) const { return board.path(name); }
  ProcessRun run(std::vector<std::string> command) const {
    return run_process(board.path().string(), std::move(command), captures.path("run"));
  }
};

// A board on which every draw gives entry 1 and run mode 1 writes every display file.
void set_up_board(const Scratch& scratch) {
  scratch.write("vpq.txt", dos_lines({"1", "Fortune of the day", "\xc4\xc4\xc4"}));
  scratch.write("fortunes.dat",
                dos_lines({"1", "*", "#1", "A stitch in time", "saves nine.", "*"}));
  scratch.write("info.bbs", dos_lines({"Welcome", "*"}));
}

// Every file of the board directory with its bytes.
std::map<std::string, std::string> board_files(const Scratch& scratch) {
  std::map<std::string, std::string> files;
  for (const std::string& name : scratch.names()) {
    files[name] = scratch.read(name);
  }
  return files;
}

TEST(HelpAndVersion, TheProgramAnswersALoneRequestAndLeavesTheBoardAsItWas) {
  Scratch scratch;
  set_up_board(scratch);
  scratch.write("cookie.asc", "an earlier screen\r\n");
  const std::map<std::string, std::string> before = board_files(scratch);
  const struct {
    const char* option;
    const char* out;
  } cases[] = {{"--help",
                "usage: quorlith\n"
                "  --help     show this help and exit, when it is the one argument\n"
                "  --version  show the release and exit, when it is the one argument\n"
                "Run in the board's directory, it reads vpq.txt (the run mode, the header and "
                "the\nframe line), fortunes.dat (the fortunes) and, for run modes 1 and 4, "
                "info.bbs (the\nbanner template), and rewrites the display files of the run "
                "mode: cookie.ans,\ncookie.asc, banner.txt, ren.asc. The console goes to "
                "standard error; the exit\nstatus is 0, or 1 after an error report. See "
                "quorlith(1).\n"},
               {"--version", "quorlith 1.0\n"}};
  for (const auto& c : cases) {
    const ProcessRun run = scratch.run({QUORLITH, c.option});
    EXPECT_EQ(run.status, 0) << c.option;
    EXPECT_EQ(run.out, c.out) << c.option;
    EXPECT_EQ(run.err, "") << c.option << ": no banner either";
    EXPECT_EQ(board_files(scratch), before) << c.option;
  }
  // With anything beside it the request is one more ignored argument, and the run goes on.
  const ProcessRun run = scratch.run({QUORLITH, "--help", "extra"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Quorlith version 1.0\n", 0), 0u) << run.err;
  EXPECT_EQ(scratch.read("cookie.asc"),
            dos_lines({"Fortune of the day", "\xc4\xc4\xc4", "A stitch in time", "saves nine.",
                       "\xc4\xc4\xc4"}));
}

TEST(HelpAndVersion, EveryProgramNamesTheSameRelease) {
  const Scratch scratch;
  const std::map<std::string, std::string> programs = {
      {"quorlith", QUORLITH_BINARY},
      {"quorlith-check", QUORLITH_CHECK_BINARY},
      {"quorlith-import", QUORLITH_IMPORT_BINARY},
      {"quorlith-show", QUORLITH_SHOW_BINARY},
  };
  for (const auto& [name, path] : programs) {
    const ProcessRun version = scratch.run({path, "--version"});
    EXPECT_EQ(version.status, 0) << name;
    EXPECT_EQ(version.out, name + " 1.0\n");
    const ProcessRun help = scratch.run({path, "--help"});
    EXPECT_EQ(help.status, 0) << name;
    EXPECT_EQ(help.out.rfind("usage: " + name, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "") << name;
  }
}

// The options named in the usage lines of `help`: each word in brackets or after the name
// that begins with "-", without its value.
std::set<std::string> synopsis_options(const std::string& help) {
  std::set<std::string> options;
  for (const std::string& line : output_lines(help)) {
    if (line.rfind("  ", 0) == 0 && line.find("quorlith") == std::string::npos) {
      break;  // the option lines begin
    }
    for (std::size_t at = line.find('-'); at != std::string::npos; at = line.find('-', at)) {
      const std::size_t end = line.find_first_of(" ]", at);
      if (at > 0 && (line[at - 1] == '[' || line[at - 1] == ' ')) {
        options.insert(line.substr(at, end - at));
      }
      at = end;
    }
  }
  return options;
}

// The option lines of `help` by the options each names: a line begins with two blanks and
// its options with their values, such as "  -o, --output FILE", and two blanks end them.
std::map<std::string, std::string> option_lines(const std::string& help) {
  std::map<std::string, std::string> lines;
  for (const std::string& line : output_lines(help)) {
    if (line.rfind("  -", 0) != 0) {
      continue;
    }
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    for (std::string word; words >> word;) {
      if (word[0] == '-') {
        lines[word.substr(0, word.find(','))] = line;
      }
    }
  }
  return lines;
}

// --help of every program: the usage lines, then a line of 80 columns or fewer for every
// option, those of the usage lines and -h, --help and --version among them.
TEST(HelpAndVersion, HelpGivesALineToEveryOption) {
  const Scratch scratch;
  const std::map<std::string, std::string> programs = {
      {"quorlith", QUORLITH_BINARY},
      {"quorlith-check", QUORLITH_CHECK_BINARY},
      {"quorlith-import", QUORLITH_IMPORT_BINARY},
      {"quorlith-show", QUORLITH_SHOW_BINARY},
  };
  for (const auto& [name, path] : programs) {
    const ProcessRun help = scratch.run({path, "--help"});
    ASSERT_EQ(help.status, 0) << name;
    const std::map<std::string, std::string> lines = option_lines(help.out);
    std::set<std::string> expected = synopsis_options(help.out);
    expected.insert({"--help", "--version"});
    if (name != "quorlith") {
      expected.insert("-h");
    }
    for (const std::string& option : expected) {
      EXPECT_EQ(lines.count(option), 1u) << name << ": " << option << "\n" << help.out;
    }
    for (const auto& [option, line] : lines) {
      EXPECT_LE(line.size(), 80u) << name << ": " << line;
    }
  }
}

// The check takes its options before or after the directory and one another.
TEST(HelpAndVersion, TheCheckTakesItsOptionsInAnyOrder) {
  Scratch scratch;
  set_up_board(scratch);
  const std::filesystem::path board = scratch.board.path();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--at", "04:00", "-q", board.string()},
                                             {board.string(), "-q", "--at", "04:00"},
                                             {"--at", "04:00", board.string(), "--quiet"},
                                             {"--fix", "--at", "04:00", "-q", board.string()}}) {
    std::vector<std::string> command = {QUORLITH_CHECK_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    const ProcessRun run = scratch.run(command);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1] << ": " << run.err;
    EXPECT_EQ(run.err, "") << args[0];
    EXPECT_EQ(run.out.rfind("A run at 04:00:00 with no delay lands on ", 0), 0u) << run.out;
  }
}

// What the sysop sees of the plain screen: its CP437 frame as box lines, one line a row,
// and the colours reset at the end.
TEST(ShowProgram, ShowsTheScreensARunWrote) {
  Scratch scratch;
  set_up_board(scratch);
  ASSERT_EQ(scratch.run({QUORLITH}).status, 0);
  const ProcessRun plain = scratch.run({SHOW, "cookie.asc"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "Fortune of the day\n───\nA stitch in time\nsaves nine.\n───\n\x1b[0m");
  EXPECT_EQ(plain.err, "");

  // Without names, the four screens in the order the run wrote them, each under its name.
  const ProcessRun all = scratch.run({SHOW, "--no-clear"});
  EXPECT_EQ(all.status, 0) << all.err;
  std::string each;
  for (const char* name : {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"}) {
    each += "==> " + std::string(name) + " <==\n" + scratch.run({SHOW, "--no-clear", name}).out;
  }
  EXPECT_EQ(all.out, each);
  EXPECT_EQ(output_lines(all.out).size(), 4u + 6u + 5u + 6u + 7u + 1u) << "and the last reset";

  for (const char* name : {"cookie.ans", "cookie.asc", "banner.txt", "ren.asc"}) {
    std::filesystem::remove(scratch.path(name));
  }
  const ProcessRun none = scratch.run({SHOW});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "quorlith-show: no display file here to show\n");
}

}  // namespace
}  // namespace quorlith::testing
