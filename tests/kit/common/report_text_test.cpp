/*
 * Holds the error table, the mapping from system codes and the number formatting to fixed
 * expectations. The first two are swept over whole ranges with ERROR_NUMBERS as the reference, so
 * a number added there without words fails here.
 */
#include "kit/common/report_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "board/board.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

bool is_error_number(std::uint32_t number) {
  return std::find(ERROR_NUMBERS.begin(), ERROR_NUMBERS.end(), number) != ERROR_NUMBERS.end();
}

// A sysop looks up every number a run can end with, and only those.
TEST(ReportText, EveryErrorNumberHasWordsAndARemedy) {
  for (std::uint32_t number = 0; number <= 255; ++number) {
    const ErrorWords* words = error_words(number);
    if (!is_error_number(number)) {
      EXPECT_EQ(words, nullptr) << number;
      // A number outside the list has no entry, so the checks below would dereference null.
      continue;
    }
    ASSERT_NE(words, nullptr) << number;
    EXPECT_EQ(words->number, number);
    EXPECT_FALSE(words->name.empty()) << number;
    EXPECT_FALSE(words->meaning.empty()) << number;
    EXPECT_FALSE(words->remedy.empty()) << number;
  }
  EXPECT_EQ(error_phrase(ERROR_FILE_NOT_FOUND), "error 53 (file not found)");
  EXPECT_EQ(error_phrase(99), "error 99 (unknown error)");
}

// Every code the file system can fail with, DOS's own and beyond, gives a number with words.
TEST(ReportText, EveryCodeGivesANumberWithWords) {
  for (int code = FAILED_WITHOUT_CODE; code <= HIGHEST_TOLD_CODE + 50; ++code) {
    EXPECT_TRUE(is_error_number(error_number_for_code(code))) << "code " << code;
  }
  // The first code past the told range falls back to access denied.
  EXPECT_EQ(error_number_for_code(HIGHEST_TOLD_CODE + 1), ERROR_ACCESS_DENIED);
}

TEST(ReportText, LineTooLongNamesTheLongestLine) {
  EXPECT_EQ(error_words(ERROR_LINE_TOO_LONG)->meaning, "a line is longer than 32,750 bytes");
}

TEST(ReportText, GroupsThousandsByCommas) {
  // The cases cover one, two and three digits before the first comma, a group that keeps its
  // leading zero (040), and the largest value, whose 20 digits take six commas.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {10000, "10,000"},
      {100000, "100,000"},
      {1573040, "1,573,040"},
      {UINT64_MAX, "18,446,744,073,709,551,615"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(grouped(value), text) << value;
  }
}

}  // namespace
}  // namespace quorlith
