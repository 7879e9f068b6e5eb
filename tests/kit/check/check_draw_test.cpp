// The day's draw as quorlith-check sees it, against the program's draw at every tick.
#include "kit/check/check_draw.h"

#include <gtest/gtest.h>

#include <map>

#include "board/board.h"
#include "runtime/random_draw.h"
#include "support/memory_file_system.h"
#include "support/test_location.h"

namespace quorlith {
using testing::FixedClock;
using testing::TEST_HERE;
namespace {

// Counts with few entry numbers (found by bisection) and with many (drawn at every tick).
TEST(DrawsOfDay, AreTheProgramsDrawsAtEveryTick) {
  for (const float count : {2.5F, 40.0F, -3.0F, 150000.0F}) {
    std::map<float, std::uint64_t> tally;
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      ++tally[draw_at_tick(count, tick)];
    }
    const std::vector<DayDraw> draws = draws_of_day(count);
    ASSERT_EQ(draws.size(), tally.size()) << count;
    auto expected = tally.begin();
    for (const DayDraw& draw : draws) {
      EXPECT_EQ(draw.entry, expected->first) << count;
      EXPECT_EQ(draw.ticks, expected->second) << count << " entry " << draw.entry;
      EXPECT_EQ(draw_at_tick(count, draw.one_tick), draw.entry) << count;
      ++expected;
    }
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
  const std::vector<DayDraw> draws = {{-1, 5, 0}, {0, 7, 1}, {1, 100, 2}, {2, 3, 3}, {3, 1, 4}};
  const std::vector<FailingEntries> failing = failing_draws(draws, [](float entry) {
    if (entry <= 0) {
      return DrawFate{62, Step::scan_for_entry};
    }
    return entry == 1 ? DrawFate{} : DrawFate{15, Step::read_entry_line};
  });
  ASSERT_EQ(failing.size(), 2u);
  EXPECT_EQ(failing[0].error, 15u);
  EXPECT_EQ(failing[0].entries, (std::vector<double>{2, 3}));
  EXPECT_EQ(failing[0].ticks, 4u);
  EXPECT_EQ(failing[1].error, 62u);
  EXPECT_EQ(failing[1].step, Step::scan_for_entry);
  EXPECT_EQ(failing[1].entries, (std::vector<double>{-1, 0}));
  EXPECT_EQ(failing[1].ticks, 12u);
}

}  // namespace
}  // namespace quorlith
