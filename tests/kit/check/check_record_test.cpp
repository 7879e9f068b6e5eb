#include "kit/check/check_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace quorlith {
namespace {

Finding screen_refused(RunModes modes) {
  return Finding::of("cookie.asc", 0, Kind::cannot_create, found::RunEnds{RunEnd{75, modes, 302}});
}

Finding count_draw(std::vector<FailingEntries> failing) {
  return Finding::of("fortunes.dat", 1, Kind::count_differs_from_entries,
                     found::Draw{"3", 3, 1, {1, 3}, std::move(failing), {}, Stage::plain});
}

// A finding fails by what its kind says, judged against the run modes selected; run mode 6
// selects none.
TEST(CheckRecord, JudgesEachFindingByItsKindAndTheRunModesSelected) {
  const std::vector<FailingEntries> failing = {{62, Step::scan_for_entry, {3}, 524346}};
  const struct {
    const char* what;
    RunModes selected;
    Finding finding;
    Severity severity;
  } cases[] = {
      {"a run end of a run mode selected", run_mode_bit(3),
       screen_refused(run_mode_bit(1) | run_mode_bit(3)), Severity::fails},
      {"a run end of other run modes", run_mode_bit(3),
       screen_refused(run_mode_bit(1) | run_mode_bit(4)), Severity::warns},
      {"a draw with failing entries", run_mode_bit(3), count_draw(failing), Severity::fails},
      {"a draw without", run_mode_bit(3), count_draw({}), Severity::warns},
      {"a draw with failing entries under run mode 6", 0, count_draw(failing), Severity::warns},
      {"a run mode out of range", GENERATOR_RUN_MODES,
       Finding::of("vpq.txt", 1, Kind::run_mode_out_of_range, found::RunModeRead{"9", 9}),
       Severity::fails},
      {"a directory open to others under run mode 6", 0,
       Finding::of("/srv/bbs", 0, Kind::directory_open_to_others,
                   found::DirectoryWriters{1001, 0755, 0, "", ""}),
       Severity::fails},
      {"an error no run ends with", GENERATOR_RUN_MODES,
       Finding::of("fortunes.dat", 8, Kind::entry_not_closed, found::UnclosedEntry{3, 62}),
       Severity::warns},
      {"the null device", GENERATOR_RUN_MODES,
       Finding::of("ren.asc", 0, Kind::display_not_a_file,
                   found::ScreenNotAFile{std::nullopt, NameKind::device}),
       Severity::warns},
  };
  for (const auto& c : cases) {
    testing::MemoryFileSystem fs;
    Check check{fs, c.selected, {}, std::nullopt};
    const Finding& added = check.add(c.finding);
    EXPECT_EQ(added.severity, c.severity) << c.what;
    EXPECT_EQ(check.findings.size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace quorlith
