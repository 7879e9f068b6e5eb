// quorlith-check against the program itself: for every board of the whole-program fuzz
// corpus and for generated boards, the end that the check foresees for a run (the error and
// its place, or the configuration message) is the end of the program's own run, at one tick
// for each entry number the draw gives; and on small boards the share of failing ticks the
// check reports is the share of the day's ticks at which the program's run fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board_input.h"
#include "kit/check/check_draw.h"
#include "kit/check/directory_check.h"
#include "program/run_program.h"
#include "runtime/program_entry.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

using fuzzing::BoardInput;
using fuzzing::InputFile;

// Draws tried on boards whose count gives many entry numbers: the lowest, the highest and
// this many between them.
constexpr std::size_t MOST_DRAWS_TRIED = 64;

// The program's end of a run on `board` at `tick`, read from its console.
// What a board holds beyond its files' bytes: links between its names, a directory that
// takes no new file.
using Hostile = std::function<void(MemoryFileSystem&)>;

ForeseenEnd program_end(const BoardInput& board, std::uint32_t tick, const Hostile& hostile = {}) {
  MemoryFileSystem fs;
  fuzzing::lay_out(board, fs);
  if (hostile) {
    hostile(fs);
  }
  StringConsole console;
  FixedClock clock(tick);
  FileTable files(fs);
  Runtime runtime{files, console, clock};
  program_entry(runtime, run_program);
  ForeseenEnd end;
  const std::string& text = console.text;
  if (const auto at = text.rfind("\nError "); at != std::string::npos) {
    const auto place = text.find(" at pgm-ctr: ", at);
    end.error = static_cast<std::uint32_t>(std::stoul(text.substr(at + 7, place - at - 7)));
    end.place = static_cast<std::uint32_t>(std::stoul(text.substr(place + 13)));
  } else if (text.size() > CONFIGURATION_MESSAGE.size() + 1 &&
             text.compare(text.size() - CONFIGURATION_MESSAGE.size() - 1,
                          CONFIGURATION_MESSAGE.size(), CONFIGURATION_MESSAGE) == 0) {
    end.configuration_message = true;
  }
  return end;
}

std::vector<Finding> check_of(const BoardInput& board, const Hostile& hostile = {}) {
  MemoryFileSystem fs;
  fuzzing::lay_out(board, fs);
  if (hostile) {
    hostile(fs);
  }
  return check_directory(fs);
}

// The ticks that matter for a board: one that draws each entry number of its count, or of
// as many as MOST_DRAWS_TRIED, spread over them.
std::vector<std::uint32_t> ticks_that_matter(const std::vector<Finding>& findings,
                                             std::uint32_t board_tick) {
  std::vector<std::uint32_t> ticks{board_tick};
  for (const Finding& finding : findings) {
    if (finding.line != 1 || finding.file != FORTUNE_FILE || finding.draws.last == 0) {
      continue;
    }
    const std::vector<DayDraw> draws = draws_of_day(static_cast<float>(finding.number));
    const std::size_t step = draws.size() <= MOST_DRAWS_TRIED ? 1 : draws.size() / MOST_DRAWS_TRIED;
    for (std::size_t i = 0; i < draws.size(); i += step) {
      ticks.push_back(draws[i].one_tick);
    }
    ticks.push_back(draws.back().one_tick);
  }
  return ticks;
}

void expect_agreement(const BoardInput& board, const std::string& name,
                      const Hostile& hostile = {}) {
  const std::vector<Finding> findings = check_of(board, hostile);
  std::string printed;
  for (const Finding& finding : findings) {
    printed += finding_text(finding) + "\n";
  }
  for (const std::uint32_t tick : ticks_that_matter(findings, board.tick)) {
    const ForeseenEnd program = program_end(board, tick, hostile);
    const ForeseenEnd check = foreseen_end(findings, tick);
    EXPECT_EQ(check, program) << name << " at tick " << tick << ": the check foresees error "
                              << check.error << " at " << check.place << ", the program ends with "
                              << program.error << " at " << program.place
                              << (program.configuration_message ? " (configuration message)" : "")
                              << "\n"
                              << printed;
  }
}

std::vector<std::filesystem::path> corpus() {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORLITH_SOURCE_DIR) +
                                                               "/fuzz/corpus/program")) {
    inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(CheckDifferential, AgreesWithTheProgramOnTheFuzzCorpus) {
  const std::vector<std::filesystem::path> inputs = corpus();
  ASSERT_GT(inputs.size(), 100u);
  for (const std::filesystem::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const BoardInput board =
        fuzzing::board_from(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    expect_agreement(board, input.filename().string());
  }
}

// ---- Generated boards

std::string pick(std::mt19937& random, const std::vector<std::string>& choices) {
  return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

bool chance(std::mt19937& random, double p) {
  return std::uniform_real_distribution<double>(0, 1)(random) < p;
}

std::string joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line + std::string(end);
  }
  return text;
}

// A board in which something is often, but not always, wrong.
BoardInput generated_board(std::mt19937& random) {
  BoardInput board;
  board.tick = std::uniform_int_distribution<std::uint32_t>(0, TICKS_PER_DAY - 1)(random);
  std::vector<std::string> configuration = {
      pick(random, {"1", "2", "3", "4", "5", "1", "3", "6", "7", "0", "", "2.5", "&H4", "1e39"}),
      "Header", "-=-"};
  configuration.resize(
      chance(random, 0.15) ? std::uniform_int_distribution<std::size_t>(0, 2)(random) : 3);
  board.inputs[fuzzing::CONFIGURATION_INPUT].bytes = joined(configuration);

  const int entries = std::uniform_int_distribution<int>(0, 12)(random);
  std::vector<std::string> fortunes = {
      pick(random, {std::to_string(entries), std::to_string(entries), std::to_string(entries + 2),
                    std::to_string(entries > 0 ? entries - 1 : 0), "", "many", "-2", "-1", "2.5",
                    "1e39", "0", "&H3"})};
  if (chance(random, 0.1)) {
    fortunes.push_back("preamble");
  }
  for (int i = 0; i < entries; ++i) {
    fortunes.push_back("*");
    fortunes.push_back(pick(random, {"#", "#", "*", ""}));
    const int lines = std::uniform_int_distribution<int>(0, 3)(random);
    for (int j = 0; j < lines; ++j) {
      fortunes.push_back(pick(random, {"Look before you leap.", "* ", " *", "", "%"}));
    }
  }
  if (chance(random, 0.85)) {
    fortunes.push_back("*");
  }
  std::string& fortune_bytes = board.inputs[fuzzing::FORTUNE_INPUT].bytes;
  fortune_bytes = joined(fortunes, chance(random, 0.05) ? "\n" : "\r\n");
  if (chance(random, 0.05)) {
    fortune_bytes.insert(
        std::uniform_int_distribution<std::size_t>(0, fortune_bytes.size())(random),
        chance(random, 0.5) ? std::string("\x1A") : std::string(32751, 'z'));
  }
  std::vector<std::string> banner = {pick(random, {"Welcome", " *", ""})};
  if (chance(random, 0.85)) {
    banner.push_back("*");
  }
  board.inputs[fuzzing::TEMPLATE_INPUT].bytes = joined(banner);
  for (std::size_t i = 0; i < fuzzing::INPUTS; ++i) {
    if (chance(random, 0.04)) {
      board.inputs[i].state = chance(random, 0.5) ? InputFile::missing : InputFile::directory;
    }
  }
  for (std::size_t i = 0; i < fuzzing::DISPLAYS; ++i) {
    board.left_over[i] = chance(random, 0.3);
    board.read_only[i] = board.left_over[i] && chance(random, 0.1);
  }
  return board;
}

TEST(CheckDifferential, AgreesWithTheProgramOnGeneratedBoards) {
  std::mt19937 random(20261222);
  for (int i = 0; i < 400; ++i) {
    expect_agreement(generated_board(random), "generated board " + std::to_string(i));
  }
}

// ---- Every tick of the day, on small boards: long, so a ctest entry of its own that CI runs

BoardInput small_board(const std::string& run_mode, const std::string& fortunes) {
  BoardInput board;
  board.inputs[fuzzing::CONFIGURATION_INPUT].bytes = joined({run_mode, "Header", "-=-"});
  board.inputs[fuzzing::FORTUNE_INPUT].bytes = fortunes;
  board.inputs[fuzzing::TEMPLATE_INPUT].bytes = joined({"Welcome", "*"});
  return board;
}

struct SmallBoard {
  const char* what;
  BoardInput board;
};

std::vector<SmallBoard> small_boards() {
  return {
      {"count above the entries",
       small_board("3", joined({"5", "*", "#", "a", "*", "#", "b", "*", "#", "c", "*"}))},
      {"negative count", small_board("2", joined({"-3", "x", "#", "a", "*"}))},
      {"count not whole, last entry not closed",
       small_board("5", joined({"2.5", "*", "#", "a", "*", "#", "b", "*", "#", "c"}))},
  };
}

TEST(CheckDifferentialEveryTick, FailingShareIsTheProgramsOverTheWholeDay) {
  const char* shard_text = std::getenv("QUORLITH_DIFFERENTIAL_SHARD");
  if (shard_text == nullptr) {
    GTEST_SKIP() << "runs as the ctest entries check_differential.every_tick.N";
  }
  const auto shard = static_cast<std::size_t>(std::stoul(shard_text));
  const std::vector<SmallBoard> boards = small_boards();
  ASSERT_LT(shard, boards.size());
  const SmallBoard& small = boards[shard];
  const std::vector<Finding> findings = check_of(small.board);
  std::uint64_t failing = 0;
  for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
    const ForeseenEnd end = program_end(small.board, tick);
    failing += end.error != 0 || end.configuration_message ? 1 : 0;
  }
  EXPECT_GT(failing, 0u) << small.what;
  EXPECT_EQ(foreseen_failing_ticks(findings), failing) << small.what;
}

// Display files that are inputs under another name, and missing display files in a directory
// that takes no new file: the run ends where the check says, with 70 and 75.
TEST(CheckDifferential, AgreesWithTheProgramOnLinkedAndUnwritableDisplayFiles) {
  std::mt19937 random(20270105);
  for (int i = 0; i < 60; ++i) {
    BoardInput board = generated_board(random);
    const std::string name = "generated board " + std::to_string(i);
    for (std::size_t d = 0; d < fuzzing::DISPLAYS; ++d) {
      board.left_over[d] = true;
      board.read_only[d] = false;
    }
    const std::string display(
        DISPLAY_FILES[static_cast<std::size_t>(i) % DISPLAY_FILES.size()].name);
    for (const std::string_view input : {CONFIGURATION_FILE, FORTUNE_FILE, BANNER_TEMPLATE_FILE}) {
      expect_agreement(
          // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
          board, name + ", " + display + " linked to " + std::string(input),
          [&display, input](MemoryFileSystem& fs) { fs.same_file(display, std::string(input)); });
    }
    for (std::size_t d = 0; d < fuzzing::DISPLAYS; ++d) {
      board.left_over[d] = chance(random, 0.5);
    }
    expect_agreement(board, name + " in a directory that takes no new file",
                     [](MemoryFileSystem& fs) { fs.deny_new_files(); });
  }
}

}  // namespace
}  // namespace quorlith::testing
