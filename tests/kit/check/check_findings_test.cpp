#include "kit/check/check_findings.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quorlith {
namespace {

RunEnd ends(std::uint32_t error, RunModes modes) {
  return RunEnd{error, modes, 0};
}

// A board that others may write works today, so the check tells it from one whose runs fail.
TEST(CheckStatus, TellsAFailingRunFromABoardOthersMayWrite) {
  Finding fails = Finding::of("vpq.txt", 0, Kind::cannot_open,
                              found::RunEndQuoting{ends(53, EVERY_RUN_MODE), ""});
  fails.severity = Severity::fails;
  const Finding warns = Finding::of("vpq.txt", 1, Kind::line_feeds, found::LineFeeds{1, 0});
  Finding unsafe = Finding::of(".", 0, Kind::directory_open_to_others,
                               found::DirectoryWriters{1001, 0755, 0, "", ""});
  unsafe.severity = Severity::fails;
  const struct {
    std::vector<Finding> findings;
    int status;
  } cases[] = {{{}, 0},
               {{warns}, 0},
               {{unsafe}, CHECK_BOARD_UNSAFE},
               {{warns, unsafe}, CHECK_BOARD_UNSAFE},
               {{fails}, CHECK_RUN_FAILS},
               {{unsafe, fails}, CHECK_RUN_FAILS}};
  for (const auto& c : cases) {
    EXPECT_EQ(check_status(c.findings), c.status) << c.findings.size();
  }
  EXPECT_EQ(CHECK_BOARD_UNSAFE, 3);
}

// The run end comes from the kind's values: none for a kind that names no run's end, the
// null device's none beside a refused screen's.
TEST(RunEndOf, IsTheRunEndOfTheKindsValues) {
  const RunEnd refused{68, run_mode_bit(1) | run_mode_bit(5), 502};
  const std::optional<RunEnd> screen = run_end_of(Finding::of(
      "ren.asc", 0, Kind::display_not_a_file, found::ScreenNotAFile{refused, NameKind::fifo}));
  ASSERT_TRUE(screen.has_value());
  EXPECT_EQ(screen->error, 68u);
  EXPECT_EQ(screen->place, 502u);
  EXPECT_FALSE(run_end_of(Finding::of("ren.asc", 0, Kind::display_not_a_file,
                                      found::ScreenNotAFile{std::nullopt, NameKind::device})));
  EXPECT_FALSE(
      run_end_of(Finding::of("fortunes.dat", 7, Kind::reading_stops, found::ReadingStops{15})));
}

}  // namespace
}  // namespace quorlith
