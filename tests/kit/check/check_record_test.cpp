/*
 * Adds one finding at a time to a fresh Check over an empty in-memory file system and compares the
 * severity it comes back with to the expected one. Two helpers build the findings whose severity
 * turns on the run modes selected; the remaining ones stand written out in the table with the mask
 * they are judged under.
 */
#include "kit/check/check_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/memory_file_system.h"

namespace quorlith {
namespace {

// With modes 1 and 3 against a selected 3 the masks share a mode and the finding fails; with 1 and
// 4 they share none and it warns.
Finding screen_refused(RunModes modes) {
  return Finding::of("cookie.asc", 0, Kind::cannot_create, found::RunEnds{RunEnd{75, modes, 302}});
}

// Only the failing list differs between cases, so a change of severity under the same run modes
// comes from that list alone.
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
    Finding finding;
    RunModes selected;
    Severity severity;
  } cases[] = {
      {"a run end of a run mode selected", screen_refused(run_mode_bit(1) | run_mode_bit(3)),
       run_mode_bit(3), Severity::fails},
      {"a run end of other run modes", screen_refused(run_mode_bit(1) | run_mode_bit(4)),
       run_mode_bit(3), Severity::warns},
      {"a draw with failing entries", count_draw(failing), run_mode_bit(3), Severity::fails},
      {"a draw without", count_draw({}), run_mode_bit(3), Severity::warns},
      {"a draw with failing entries under run mode 6", count_draw(failing), 0, Severity::warns},
      {"a run mode out of range",
       Finding::of("vpq.txt", 1, Kind::run_mode_out_of_range, found::RunModeRead{"9", 9}),
       GENERATOR_RUN_MODES, Severity::fails},
      {"a directory open to others under run mode 6",
       Finding::of("/srv/bbs", 0, Kind::directory_open_to_others,
                   found::DirectoryWriters{1001, 0755, 0, "", ""}),
       0, Severity::fails},
      {"an error no run ends with",
       Finding::of("fortunes.dat", 8, Kind::entry_not_closed, found::UnclosedEntry{3, 62}),
       GENERATOR_RUN_MODES, Severity::warns},
      {"the null device",
       Finding::of("ren.asc", 0, Kind::display_not_a_file,
                   found::ScreenNotAFile{std::nullopt, NameKind::device}),
       GENERATOR_RUN_MODES, Severity::warns},
  };
  for (const auto& c : cases) {
    testing::MemoryFileSystem fs;
    Check check{fs, c.selected, {}, std::nullopt};
    // Severity is read from the finding that add returns, since the table's own copy is const.
    const Finding& added = check.add(c.finding);
    EXPECT_EQ(added.severity, c.severity) << c.what;
    EXPECT_EQ(check.findings.size(), 1u) << c.what;
  }
}

}  // namespace
}  // namespace quorlith
