// The scripts that name the display files or the run modes cannot read DISPLAY_FILES, so each
// of their lists is held to the table here: a display file added to the table fails this test
// until the scripts know it too, instead of being left out of them unseen.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

const std::string SOURCE = QUORLITH_SOURCE_DIR;

// The words of the loop "for `variable` in WORDS; do" in `script`; fails the test when the
// script has no such loop, or more than one.
std::vector<std::string> loop_words(const std::string& script, const std::string& variable) {
  const std::string text = read_file(SOURCE + "/" + script);
  const std::string opening = "for " + variable + " in ";
  const std::size_t start = text.find(opening);
  if (start == std::string::npos || text.find(opening, start + 1) != std::string::npos) {
    ADD_FAILURE() << script << " has not one loop \"" << opening << "...; do\"";
    return {};
  }
  const std::size_t from = start + opening.size();
  std::istringstream list(text.substr(from, text.find(';', from) - from));
  std::vector<std::string> words;
  for (std::string word; list >> word;) {
    words.push_back(word);
  }
  return words;
}

TEST(DisplayFileLists, TheExampleRunListsEveryDisplayFileInTheTablesOrder) {
  std::vector<std::string> table;
  table.reserve(DISPLAY_FILES.size());
  for (const DisplayFile& file : DISPLAY_FILES) {
    table.emplace_back(file.name);
  }
  EXPECT_EQ(loop_words("scripts/run-example.sh", "name"), table);
}

// Every run mode, and one refused value on each side of them.
TEST(DisplayFileLists, TheCrossTestRunsEveryRunModeAndOneRefusedOnEachSide) {
  std::set<int> expected;
  for (int mode = LOWEST_RUN_MODE - 1; mode <= HIGHEST_RUN_MODE + 1; ++mode) {
    expected.insert(mode);
  }
  std::set<int> listed;
  for (const std::string& word : loop_words("scripts/cross-test.sh", "mode")) {
    listed.insert(std::stoi(word));
  }
  EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace quorlith::testing
