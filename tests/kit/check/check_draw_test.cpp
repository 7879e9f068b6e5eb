// The day's draw as quorlith-check sees it, against the program's draw at every tick.
#include "kit/check/check_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "board/board.h"
#include "runtime/random_draw.h"
#include "support/memory_file_system.h"
#include "support/test_location.h"

namespace quorlith {
using testing::FixedClock;
using testing::TEST_HERE;
namespace {

// Every way the day is drawn, against the program's draw at every tick: counts of at most 2^24
// in size by the quick form, tallied by entry (few entries, and up to a day's ticks of them)
// or sparsely (more entries than ticks); larger ones over the ticks in order of their random
// values. Zero, subnormal and negative counts hold the quick form's rounding to its edges.
TEST(DrawsOfDay, AreTheProgramsDrawsAtEveryTick) {
  for (const float count : {2.5F, 40.0F, -3.0F, -0.0F, 1e-40F, -1e-40F, 150000.0F, 3000000.5F,
                            16777216.0F, -16777216.0F, 16777218.0F, -3.0e7F}) {
    std::vector<float> drawn(TICKS_PER_DAY);
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      drawn[tick] = draw_at_tick(count, tick);
    }
    const std::optional<QuickCount> quick = quick_count(count);
    EXPECT_EQ(quick.has_value(), std::fabs(count) <= 16777216.0F) << count;
    if (quick) {
      std::uint32_t differing = 0;
      for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
        const float entry = quick_entry(*quick, quick_index(*quick, day_first_random_value(tick)));
        if (std::bit_cast<std::uint32_t>(entry) != std::bit_cast<std::uint32_t>(drawn[tick]) &&
            differing++ < 5) {
          ADD_FAILURE() << "count " << count << ", tick " << tick << ": " << entry << " for "
                        << drawn[tick];
        }
      }
      EXPECT_EQ(differing, 0u) << count;
    }
    std::sort(drawn.begin(), drawn.end());
    const std::vector<DayDraw> draws = draws_of_day(count);
    std::size_t start = 0;
    for (const DayDraw& draw : draws) {
      ASSERT_LT(start, drawn.size()) << count;
      const auto end = static_cast<std::size_t>(
          std::upper_bound(drawn.begin() + static_cast<std::ptrdiff_t>(start), drawn.end(),
                           drawn[start]) -
          drawn.begin());
      ASSERT_EQ(draw.entry, drawn[start]) << count;
      ASSERT_EQ(draw.ticks, end - start) << count << " entry " << draw.entry;
      start = end;
    }
    EXPECT_EQ(start, drawn.size()) << count;
  }
}

// The check orders the day's ticks by a quick form of the program's first random value; it
// must be the program's own at every tick, or the day's draws are counted in a wrong order.
TEST(DayFirstRandomValue, IsTheProgramsFirstValueAtEveryTick) {
  std::uint32_t differing = 0;
  for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
    FixedClock clock(tick);
    std::uint32_t state = 0;
    seed_random(state, clock_seconds(clock), TEST_HERE);
    next_random(state);
    if (day_first_random_value(tick) != state >> 1 && differing++ < 5) {
      ADD_FAILURE() << "tick " << tick;
    }
  }
  EXPECT_EQ(differing, 0u);
}

TEST(FailingDraws, GroupsTheFailingEntriesByErrorAndStep) {
  const std::vector<DayDraw> draws = {{-1, 5}, {0, 7}, {1, 100}, {2, 3}, {3, 1}};
  const std::vector<FailingEntries> failing = failing_draws(draws, [](float entry) {
    if (entry <= 0) {
      return DrawFate{62, Step::scan_for_entry};
    }
    return entry == 1 ? DrawFate{} : DrawFate{15, Step::read_entry_line};
  });
  ASSERT_EQ(failing.size(), 2u);
  EXPECT_EQ(failing[0].error, 15u);
  EXPECT_EQ(failing[0].entries, (std::vector<float>{2, 3}));
  EXPECT_EQ(failing[0].ticks, 4u);
  EXPECT_EQ(failing[1].error, 62u);
  EXPECT_EQ(failing[1].step, Step::scan_for_entry);
  EXPECT_EQ(failing[1].entries, (std::vector<float>{-1, 0}));
  EXPECT_EQ(failing[1].ticks, 12u);
}

}  // namespace
}  // namespace quorlith
