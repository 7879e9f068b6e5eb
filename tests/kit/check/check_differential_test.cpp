// quorlith-check against the program itself: on the boards of both fuzz corpora, on generated
// boards, on boards with large counts, hostile names and faults of the file system, the end
// that the check foresees for a run (the error and its place, or the configuration message)
// is the end of the program's own run. The ticks tried come from the program's draw for the
// count line as the program reads it, and from where the program's own end changes between
// them, never from the check's findings; and on small boards the share of failing ticks the
// check reports is the share of the day's ticks at which the program's run fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board_input.h"
#include "check_agreement.h"
#include "kit/check/board_check.h"
#include "kit/check/finding_sentence.h"
#include "runtime/number.h"
#include "runtime/random_draw.h"
#include "runtime/text_files.h"
#include "support/costly.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

using fuzzing::BoardInput;
using fuzzing::HostileBoard;
using fuzzing::InputFile;
using fuzzing::Nature;

// Entry numbers tried on a board whose count draws many: the lowest, the highest and this
// many spread between them, and both sides of each change of the program's end between those.
constexpr std::size_t MOST_DRAWS_TRIED = 64;
// A count that draws at most about this many entry numbers, whatever its sign.
constexpr float SMALL_COUNT = 4096;

HostileBoard plain(const BoardInput& board) {
  return HostileBoard{board, {}, {}, {}};
}

// The count of the board's fortune file as a run reads and stores it, or none when a run
// ends before it has one.
std::optional<float> count_of(const BoardInput& board) {
  MemoryFileSystem fs;
  fuzzing::lay_out(board, fs);
  FileTable files(fs);
  try {
    TextReader& fortunes = files.open_input(1, FORTUNE_FILE, UNREPORTED);
    return host_float(store_single(parse_number(fortunes.read_line(UNREPORTED)), UNREPORTED));
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// One tick for each entry number the program's draw gives for `count` over the day, lowest
// entry first; computed once a count.
const std::vector<std::uint32_t>& ticks_of_each_entry(float count) {
  static std::map<std::uint32_t, std::vector<std::uint32_t>> known;
  const auto [place, added] = known.try_emplace(std::bit_cast<std::uint32_t>(count));
  // A small count's few entries are best kept in a map, a large count's sorted once.
  if (added && std::fabs(count) <= SMALL_COUNT) {
    std::map<float, std::uint32_t> tick_of;
    FixedClock clock;
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      clock.tick_count = tick;
      std::uint32_t state = 0;
      tick_of.try_emplace(host_float(draw_entry_number(clock, state, single_of(count), UNREPORTED)),
                          tick);
    }
    for (const auto& drawn : tick_of) {
      place->second.push_back(drawn.second);
    }
  } else if (added) {
    std::vector<std::pair<float, std::uint32_t>> draws(TICKS_PER_DAY);
    FixedClock clock;
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      clock.tick_count = tick;
      std::uint32_t state = 0;
      draws[tick] = {host_float(draw_entry_number(clock, state, single_of(count), UNREPORTED)),
                     tick};
    }
    std::sort(draws.begin(), draws.end());
    for (std::size_t i = 0; i < draws.size(); ++i) {
      if (i == 0 || draws[i].first != draws[i - 1].first) {
        place->second.push_back(draws[i].second);
      }
    }
  }
  return place->second;
}

// The program's end on `board` at each tick to try: its own, and for its count the entry
// numbers described at MOST_DRAWS_TRIED, found with the program alone.
std::map<std::uint32_t, ForeseenEnd> program_ends(const HostileBoard& board) {
  std::map<std::uint32_t, ForeseenEnd> ends;
  const auto end_at = [&](std::uint32_t tick) -> const ForeseenEnd& {
    auto found = ends.find(tick);
    if (found == ends.end()) {
      found = ends.emplace(tick, fuzzing::program_end(board, tick)).first;
    }
    return found->second;
  };
  end_at(board.board.tick);
  const std::optional<float> count = count_of(board.board);
  if (!count) {
    return ends;
  }
  const std::vector<std::uint32_t>& each = ticks_of_each_entry(*count);
  if (each.size() <= MOST_DRAWS_TRIED) {
    for (const std::uint32_t tick : each) {
      end_at(tick);
    }
    return ends;
  }
  std::size_t before = 0;
  for (std::size_t k = 1; k < MOST_DRAWS_TRIED; ++k) {
    const std::size_t next = k * (each.size() - 1) / (MOST_DRAWS_TRIED - 1);
    std::size_t low = before;
    std::size_t high = next;
    while (high - low > 1 && !(end_at(each[low]) == end_at(each[high]))) {
      const std::size_t middle = low + (high - low) / 2;
      (end_at(each[middle]) == end_at(each[low]) ? low : high) = middle;
    }
    before = next;
  }
  return ends;
}

void expect_agreement(const HostileBoard& board, const std::string& name) {
  const std::vector<Finding> findings = fuzzing::check_of(board);
  std::string printed;
  for (const Finding& finding : findings) {
    printed += finding_text(finding);
    printed += '\n';
  }
  for (const auto& [tick, program] : program_ends(board)) {
    const ForeseenEnd check = foreseen_end(findings, tick);
    EXPECT_EQ(check, program) << name << " at tick " << tick << ": the check foresees error "
                              << check.error << " at " << check.place << ", the program ends with "
                              << program.error << " at " << program.place
                              << (program.configuration_message ? " (configuration message)" : "")
                              << "\n"
                              << printed;
  }
}

std::vector<std::string> corpus(const std::string& target) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORLITH_SOURCE_DIR) +
                                                               "/fuzz/corpus/" + target)) {
    inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  std::vector<std::string> bytes;
  for (const std::filesystem::path& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

const std::uint8_t* bytes_of(const std::string& input) {
  return reinterpret_cast<const std::uint8_t*>(input.data());
}

// The whole-program corpus as plain boards, its faults kept where both sides meet them, and
// the check's own corpus with every name and account it gives.
TEST(CheckDifferential, AgreesWithTheProgramOnTheFuzzCorpora) {
  const std::vector<std::string> boards = corpus("program");
  ASSERT_GT(boards.size(), 100u);
  for (std::size_t i = 0; i < boards.size(); ++i) {
    HostileBoard board = plain(fuzzing::board_from(bytes_of(boards[i]), boards[i].size()));
    if (board.board.faulty) {
      board.fault = fuzzing::the_fault_both_see(board.board.fault, board.board);
    }
    expect_agreement(board, "program input " + std::to_string(i));
  }
  const std::vector<std::string> hostile = corpus("check");
  ASSERT_GT(hostile.size(), 10u);
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    expect_agreement(fuzzing::hostile_board_from(bytes_of(hostile[i]), hostile[i].size()),
                     "check input " + std::to_string(i));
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
    expect_agreement(plain(generated_board(random)), "generated board " + std::to_string(i));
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
  QUORLITH_COSTLY_CASE();
  const char* shard_text = std::getenv("QUORLITH_DIFFERENTIAL_SHARD");
  ASSERT_NE(shard_text, nullptr) << "each entry check_differential.every_tick.N names its shard";
  const auto shard = static_cast<std::size_t>(std::stoul(shard_text));
  const std::vector<SmallBoard> boards = small_boards();
  ASSERT_LT(shard, boards.size());
  const SmallBoard& small = boards[shard];
  const std::vector<Finding> findings = fuzzing::check_of(plain(small.board));
  std::uint64_t failing = 0;
  for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
    const ForeseenEnd end = fuzzing::program_end(plain(small.board), tick);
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
    HostileBoard board = plain(generated_board(random));
    const std::string name = "generated board " + std::to_string(i);
    for (std::size_t d = 0; d < fuzzing::DISPLAYS; ++d) {
      board.board.left_over[d] = true;
      board.board.read_only[d] = false;
    }
    const std::string display(
        DISPLAY_FILES[static_cast<std::size_t>(i) % DISPLAY_FILES.size()].name);
    for (const std::string_view input : fuzzing::INPUT_NAMES) {
      board.more = [&display, input](MemoryFileSystem& fs) {
        fs.same_file(display, std::string(input));
      };
      std::string what = name;
      what.append(", ").append(display).append(" linked to ").append(input);
      expect_agreement(board, what);
    }
    for (std::size_t d = 0; d < fuzzing::DISPLAYS; ++d) {
      board.board.left_over[d] = chance(random, 0.5);
    }
    board.more = [](MemoryFileSystem& fs) { fs.deny_new_files(); };
    expect_agreement(board, name + " in a directory that takes no new file");
  }
}

// ---- Counts past the small ones

// `entries` entries, each a separator, its skipped line and one line of text, with the count
// line `count` and a closing separator.
std::string many_entries(const std::string& count, std::size_t entries) {
  std::string text = count + "\r\n";
  text.reserve(entries * 12 + 16);
  for (std::size_t i = 0; i < entries; ++i) {
    text += "*\r\n#\r\nWisdom\r\n";
  }
  return text + "*\r\n";
}

// A board with the given run mode and fortune file, every display file left by a last run.
BoardInput counted_board(const std::string& run_mode, std::string fortunes) {
  BoardInput board;
  board.left_over.fill(true);
  board.inputs[fuzzing::CONFIGURATION_INPUT].bytes = joined({run_mode, "Header", "-=-"});
  board.inputs[fuzzing::FORTUNE_INPUT].bytes = std::move(fortunes);
  board.inputs[fuzzing::TEMPLATE_INPUT].bytes = joined({"Welcome", "*"});
  return board;
}

// Above 98,000 entries the draw no longer gives every entry number a tick of its own, and at
// 2^24 a single no longer holds every whole number: 16,777,217 is stored as 16,777,216.
TEST(CheckDifferential, AgreesWithTheProgramOnLargeCounts) {
  struct Case {
    const char* count;
    std::size_t entries;
  };
  // Large fortune files in run mode 3, which reads them once a run.
  for (const Case c :
       {Case{"100000", 100000}, Case{"100001", 100000}, Case{"100002", 100000},
        Case{"150000", 100000}, Case{"98001", 98000}, Case{"16777215", 3}, Case{"16777216", 3},
        Case{"16777217", 3}, Case{"16777218", 3}, Case{"3e7", 3}, Case{"-16777217", 3}}) {
    const char* run_mode = c.entries > 3 ? "3" : "1";
    expect_agreement(plain(counted_board(run_mode, many_entries(c.count, c.entries))),
                     std::string("count ") + c.count + " over " + std::to_string(c.entries) +
                         " entries, run mode " + run_mode);
  }
}

// ---- Hostile names and faults of the file system

// Each board file as each thing a name can be beyond a plain file, alone; and the template
// and the banner's display file refused together, where the template's refusal comes first.
TEST(CheckDifferential, AgreesWithTheProgramOnHostileNames) {
  const BoardInput board = counted_board("1", many_entries("3", 3));
  for (std::size_t file = 0; file < fuzzing::BOARD_FILES; ++file) {
    for (int nature = 1; nature <= static_cast<int>(Nature::same_as_template); ++nature) {
      for (const bool account : {false, true}) {
        HostileBoard hostile = plain(board);
        hostile.hostility.natures[file] = static_cast<Nature>(nature);
        hostile.hostility.account = account;
        expect_agreement(hostile, "board file " + std::to_string(file) + " of nature " +
                                      std::to_string(nature) + (account ? ", as an account" : ""));
      }
    }
  }
  constexpr std::size_t TEMPLATE = fuzzing::TEMPLATE_INPUT;
  constexpr std::size_t BANNER_DISPLAY = fuzzing::INPUTS + 2;
  ASSERT_EQ(DISPLAY_FILES[BANNER_DISPLAY - fuzzing::INPUTS].name, BANNER.name);
  for (const Nature template_nature : {Nature::fifo, Nature::device, Nature::foreign_link}) {
    for (const Nature banner_nature : {Nature::fifo, Nature::device, Nature::foreign_link}) {
      HostileBoard hostile = plain(board);
      hostile.hostility.account = true;
      hostile.hostility.natures[TEMPLATE] = template_nature;
      hostile.hostility.natures[BANNER_DISPLAY] = banner_nature;
      hostile.board.inputs[fuzzing::CONFIGURATION_INPUT].bytes = joined({"4", "Header", "-=-"});
      const ForeseenEnd end = fuzzing::program_end(hostile, 0);
      EXPECT_EQ(end.place, at(Stage::banner, Step::open_template).number);
      expect_agreement(hostile, "template and banner refused");
    }
  }
}

// Generated boards with names of every kind at random, as one account or on a file system
// without accounts.
TEST(CheckDifferential, AgreesWithTheProgramOnGeneratedHostileBoards) {
  std::mt19937 random(20270311);
  for (int i = 0; i < 150; ++i) {
    HostileBoard hostile = plain(generated_board(random));
    for (Nature& nature : hostile.hostility.natures) {
      if (chance(random, 0.2)) {
        nature = static_cast<Nature>(std::uniform_int_distribution<int>(
            1, static_cast<int>(Nature::same_as_template))(random));
      }
    }
    hostile.hostility.account = chance(random, 0.5);
    expect_agreement(hostile, "generated hostile board " + std::to_string(i));
  }
}

// Every call the check makes as a run makes it, failing on each board file from its first
// call on, with the usual codes of a host: the check sees the failure where the run meets it.
TEST(CheckDifferential, AgreesWithTheProgramUnderFaultsOnBothSides) {
  std::mt19937 random(20270312);
  const std::vector<BoardInput> boards = {counted_board("1", many_entries("3", 3)),
                                          counted_board("4", many_entries("40", 40)),
                                          generated_board(random)};
  constexpr std::array<int, 5> CODES = {CODE_FILE_NOT_FOUND, CODE_ACCESS_DENIED, CODE_NOT_A_FILE,
                                        CODE_READ_FAULT, FAILED_WITHOUT_CODE};
  int failing_runs = 0;
  int tried = 0;
  for (const BoardInput& board : boards) {
    for (const Call call :
         {Call::open_read, Call::open_write, Call::read, Call::seek, Call::identify}) {
      for (std::size_t file = 0; file < fuzzing::BOARD_FILES; ++file) {
        const std::string name(file < fuzzing::INPUTS ? fuzzing::INPUT_NAMES[file]
                                                      : DISPLAY_FILES[file - fuzzing::INPUTS].name);
        const int code = CODES[static_cast<std::size_t>(tried++) % CODES.size()];
        HostileBoard faulty = plain(board);
        faulty.fault = fuzzing::the_fault_both_see(Fault(call, 1, code, true, 0, name), board);
        if (!faulty.fault) {
          continue;  // a display file the run creates
        }
        const ForeseenEnd end = fuzzing::program_end(faulty, board.tick);
        failing_runs += end.error != 0 ? 1 : 0;
        expect_agreement(faulty, name + " failing a call of kind " +
                                     std::to_string(static_cast<int>(call)) + " with code " +
                                     std::to_string(code));
      }
    }
  }
  // The faults reach the runs: most of them end one.
  EXPECT_GT(failing_runs, tried / 3);
}

}  // namespace
}  // namespace quorlith::testing
