// Where copy_fortune stops, worked out from the separator positions, against copy_fortune
// itself reading the same file.
#include "program/fortune_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program/fortune_selection.h"
#include "runtime/run_time_error.h"
#include "support/board.h"
#include "support/test_location.h"

namespace quorlith::testing {
namespace {

struct Copied {
  std::uint32_t error = 0;
  std::uint32_t location = 0;
  std::vector<std::string> lines;
};

Copied copy(const std::vector<std::string>& lines, float entry) {
  Board board;
  board.fs.add_file("fortunes.dat", dos_lines(lines));
  Copied copied;
  copied.error = board.run([&](Runtime& runtime) {
    TextReader& fortunes = runtime.files.open_input(1, "fortunes.dat", TEST_HERE);
    fortunes.read_line(TEST_HERE);  // the count line
    try {
      copy_fortune(fortunes, single_of(entry), Stage::plain,
                   [&](std::string_view line) { copied.lines.emplace_back(line); });
    } catch (const RunTimeError& error) {
      copied.location = error.location;
      throw;
    }
  });
  return copied;
}

TEST(WhereCopyFortuneStops, IsWhereCopyFortuneStops) {
  const std::vector<std::vector<std::string>> files = {
      {"2", "*", "#1", "a", "b", "*", "#2", "c", "*"},
      {"2", "*", "*", "A", "B", "*"},  // a skipped line that is a separator
      {"1", "x", "y", "z", "*", "w"},  // text before the first separator; entry 1 not closed
      {"1", "*"},                      // no skipped line
      {"1", "*", "#1"},                // no closing separator
      {"1"},
  };
  for (const std::vector<std::string>& lines : files) {
    FortuneLayout layout{lines.size(), {}};
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i] == "*") {
        layout.separators.push_back(i);
      }
    }
    for (const float entry : {-2.0F, -1.0F, 0.0F, 1.0F, 2.0F, 3.0F}) {
      SCOPED_TRACE(dos_lines(lines) + " entry " + std::to_string(entry));
      const FortuneStop stop = where_copy_fortune_stops(layout, single_of(entry));
      const Copied copied = copy(lines, entry);
      EXPECT_EQ(stop.closed, copied.error == 0);
      if (!stop.closed) {
        EXPECT_EQ(copied.location, at(Stage::plain, stop.failing_step).number);
      }
      EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(stop.first),
                                         lines.begin() + static_cast<long>(stop.end)),
                copied.lines);
    }
  }
}

// Past 2^24 the separator count no longer grows, so no scan reaches a later entry.
TEST(WhereCopyFortuneStops, NeverReachesAnEntryBeyondTheSinglesLastWholeNumber) {
  FortuneLayout layout{3, {1}};
  EXPECT_FALSE(where_copy_fortune_stops(layout, single_of(16777218.0F)).closed);
  EXPECT_EQ(where_copy_fortune_stops(layout, single_of(16777218.0F)).failing_step,
            Step::scan_for_entry);
  EXPECT_FALSE(where_copy_fortune_stops(layout, single_of(1.5F)).closed);
}

// Every layout of up to ten lines: the outline, which keeps a few separators, tells every
// entry number's end, every entry's lines and every line's first showing entry as the full
// list of separator positions does.
TEST(FortuneOutline, AgreesWithTheFullLayoutOnEveryShortFile) {
  constexpr std::size_t MOST_LINES = 10;
  for (std::size_t lines = 1; lines <= MOST_LINES; ++lines) {
    for (std::uint32_t mask = 0; mask < (1U << (lines - 1)); ++mask) {
      FortuneLayout layout{lines, {}};
      FortuneOutline outline;
      std::vector<ShownEntry> closed;
      // The first entry, closed or not, whose text would show each line as the file is read.
      std::vector<std::uint64_t> showing(lines, 0);
      for (std::size_t index = 1; index < lines; ++index) {
        if ((mask >> (index - 1) & 1U) == 0) {
          showing[index] = outline.entry_showing(index);
          continue;
        }
        layout.separators.push_back(index);
        const ClosedEntries now = outline.see_separator(index);
        closed.insert(closed.end(), now.entries.begin(),
                      now.entries.begin() + static_cast<long>(now.count));
      }
      outline.end(lines);
      SCOPED_TRACE("lines " + std::to_string(lines) + " separators mask " + std::to_string(mask));
      EXPECT_EQ(outline.separators(), layout.separators.size());
      std::vector<ShownEntry> expected;
      // Entry numbers from -1 to lines + 1 in halves.
      for (std::size_t half = 0; half <= 2 * lines + 4; ++half) {
        const float entry = static_cast<float>(half) / 2 - 1;
        const FortuneStop full = where_copy_fortune_stops(layout, single_of(entry));
        const FortuneStop outlined = outline.stop_of(single_of(entry));
        EXPECT_EQ(outlined.closed, full.closed) << entry;
        EXPECT_EQ(outlined.failing_step, full.failing_step) << entry;
        // A whole entry past every separator says so, and every higher number then stops alike.
        const bool beyond = entry > static_cast<float>(layout.separators.size());
        EXPECT_EQ(outlined.and_above, beyond && entry == std::floor(entry)) << entry;
        for (const float above : {entry + 0.5F, entry + 1.0F, 1e9F, INFINITY}) {
          const FortuneStop higher = where_copy_fortune_stops(layout, single_of(above));
          if (outlined.and_above && (higher.closed || higher.failing_step != full.failing_step)) {
            ADD_FAILURE() << entry << " claims the stop of " << above;
          }
        }
        if (full.closed && entry >= 1.0F && entry == std::floor(entry)) {
          expected.push_back(ShownEntry{static_cast<std::uint64_t>(entry), full.first, full.end});
        }
      }
      ASSERT_EQ(closed.size(), expected.size());
      for (std::size_t i = 0; i < closed.size(); ++i) {
        EXPECT_EQ(closed[i].entry, expected[i].entry);
        EXPECT_EQ(closed[i].first, expected[i].first);
        EXPECT_EQ(closed[i].end, expected[i].end);
      }
      for (std::size_t index = 1; index < lines; ++index) {
        std::uint64_t first_shown = 0;
        for (const ShownEntry& entry : expected) {
          if (first_shown == 0 && entry.first <= index && index < entry.end) {
            first_shown = entry.entry;
          }
        }
        // A line the outline names is shown exactly when a separator follows it.
        const bool followed = !layout.separators.empty() && layout.separators.back() > index;
        EXPECT_EQ(followed ? showing[index] : 0, first_shown) << "line " << index;
      }
    }
  }
}

}  // namespace
}  // namespace quorlith::testing
