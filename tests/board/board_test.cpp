#include "board/board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quorlith {
namespace {

// The figures derived from one another are the ones the board's callers and sysops know.
TEST(Board, DerivedFiguresAreTheKnownOnes) {
  EXPECT_EQ(TICKS_PER_DAY, 0x1800B0u);  // the BIOS count at which midnight wraps
  EXPECT_EQ(HIGHEST_WRITING_RUN_MODE, 5);
  EXPECT_EQ(RUN_MODE_NONE, 6);
  EXPECT_EQ(HIGHEST_RUN_MODE, 6);
  EXPECT_EQ(SCREEN_COLUMNS, 79u);
  EXPECT_EQ(FORTUNE_ROWS, 21u);
  EXPECT_EQ(BANNER_VERSION_LINE, "Quorlith version " + std::string(RELEASE));
}

// Which display files each whole run mode writes: all in mode 1, one of its own in 2 to 5,
// none in 6 and outside.
TEST(Board, EachRunModeWritesItsDisplayFiles) {
  const struct {
    int mode;
    std::string written;
  } cases[] = {
      {0, ""},
      {1, "cookie.ans cookie.asc banner.txt ren.asc "},
      {2, "cookie.ans "},
      {3, "cookie.asc "},
      {4, "banner.txt "},
      {5, "ren.asc "},
      {6, ""},
      {7, ""},
  };
  for (const auto& c : cases) {
    std::string written;
    for (const DisplayFile& file : DISPLAY_FILES) {
      written += writes(c.mode, file) ? std::string(file.name) + " " : "";
    }
    EXPECT_EQ(written, c.written) << "run mode " << c.mode;
    EXPECT_EQ(writes_display_files(c.mode), !c.written.empty()) << "run mode " << c.mode;
  }
}

// Both bounds are inclusive; a fraction between them is no refusal (it selects nothing).
TEST(Board, RunModesOutsideOneToSixAreRefused) {
  const struct {
    float value;
    bool refused;
  } cases[] = {
      {-1.0F, true}, {0.0F, true},       {0.99999994F, true}, {1.0F, false},    {2.5F, false},
      {6.0F, false}, {6.0000005F, true}, {7.0F, true},        {INFINITY, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_mode_refused(single_of(c.value)), c.refused) << c.value;
  }
}

TEST(Board, NoDisplayFileIsAnInput) {
  for (const DisplayFile& file : DISPLAY_FILES) {
    for (const std::string_view input : INPUT_FILES) {
      EXPECT_NE(file.name, input);
    }
  }
}

}  // namespace
}  // namespace quorlith
