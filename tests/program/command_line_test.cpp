// The program's command line, and the --help and --version answers of every program of the
// release, run in-process.
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "kit/check/check_tool.h"
#include "kit/import/import_tool.h"
#include "kit/show/show_tool.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

TEST(CommandLine, OnlyALoneHelpOrVersionIsAnswered) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> answer;
  } cases[] = {
      {{"--version"}, "quorlith 1.0\n"},
      // Everything else runs the program, which ignores its arguments as it always has.
      {{}, std::nullopt},
      {{"--help", "--version"}, std::nullopt},
      {{"--version", "x"}, std::nullopt},
      {{"-h"}, std::nullopt},
      {{"--HELP"}, std::nullopt},
      {{"--help="}, std::nullopt},
      {{"help"}, std::nullopt},
      {{""}, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(command_line_answer(c.args), c.answer) << shown << " of " << c.args.size();
  }
}

// The help names the board's files, since the program takes no options that would.
TEST(CommandLine, HelpNamesEveryFileARunReadsOrWrites) {
  const std::optional<std::string> help = command_line_answer({"--help"});
  ASSERT_TRUE(help.has_value());
  EXPECT_EQ(help->rfind("usage: quorlith\n"
                        "  --help     show this help and exit, when it is the one argument\n"
                        "  --version  show the release and exit, when it is the one argument\n",
                        0),
            0U)
      << *help;
  for (const std::string_view name : INPUT_FILES) {
    EXPECT_NE(help->find(name), std::string::npos) << name;
  }
  for (const DisplayFile& display : DISPLAY_FILES) {
    EXPECT_NE(help->find(display.name), std::string::npos) << display.name;
  }
}

TEST(CommandLine, TheReleaseIsTheOneTheBannerNames) {
  EXPECT_EQ(BANNER_VERSION_LINE, "Quorlith version 1.0");
  EXPECT_EQ(RELEASE, "1.0");
}

// The tools answer as the program does: "usage: " lines for --help, "NAME 1.0" for
// --version, on standard output, with status 0 and nothing on the console.
TEST(CommandLine, EveryToolAnswersHelpAndVersionAlike) {
  using Tool = int (*)(KitPlatform&, const std::vector<std::string>&);
  const struct {
    const char* name;
    Tool tool;
  } tools[] = {
      {"quorlith-check", check_tool},
      {"quorlith-import", import_tool},
      {"quorlith-show", show_tool},
  };
  for (const auto& t : tools) {
    for (const std::string option : {"--help", "--version"}) {
      MemoryFileSystem fs;
      MemoryDirectoryCalls directory{fs};
      MemoryProcess process;
      StringConsole console;
      KitPlatform platform{fs, directory, process, console};
      EXPECT_EQ(t.tool(platform, {option}), 0) << t.name << " " << option;
      EXPECT_EQ(console.text, "") << t.name << " " << option;
      if (option == "--version") {
        EXPECT_EQ(process.output, std::string(t.name) + " 1.0\n");
      } else {
        EXPECT_EQ(process.output.rfind("usage: " + std::string(t.name), 0), 0u) << process.output;
        EXPECT_EQ(process.output.back(), '\n') << t.name;
      }
      EXPECT_TRUE(fs.calls().empty()) << t.name << " " << option << " touches no file";
    }
  }
}

}  // namespace
}  // namespace quorlith::testing
