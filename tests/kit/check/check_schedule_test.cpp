// A timed event's ticks against the program's own clock arithmetic at instants all through
// its window, and the sentence for counts of any size.
#include "kit/check/check_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "board/board.h"
#include "kit/check/check_draw.h"
#include "platform/ticks_of_day.h"

namespace quorlith {
namespace {

constexpr std::uint32_t DAY = 86400;
constexpr std::uint32_t MILLISECOND = 1000000;

std::set<std::uint32_t> ticks_in(const std::vector<TickRange>& ranges) {
  std::set<std::uint32_t> ticks;
  for (const TickRange& range : ranges) {
    for (std::uint32_t tick = range.first; tick <= range.last; ++tick) {
      ticks.insert(tick);
    }
  }
  return ticks;
}

// Every tick that the program's clock gives at an instant of [start, start + 1 + delay),
// sampled every 7 ms and at the last nanosecond of each second (a tick lasts about 55 ms, so
// none is missed), is in the window's ticks, and every one of those is given.
TEST(ScheduleTicks, AreWhatTheProgramsClockGivesInTheWindow) {
  for (const Schedule schedule : {
           Schedule{4 * 3600, 0},   // 04:00:00: 19 ticks, not 18
           Schedule{0, 0},          // the day's first second
           Schedule{DAY - 1, 0},    // the last, whose final ticks hold at 1573039
           Schedule{DAY - 1, 1},    // over midnight
           Schedule{DAY - 2, 5},    // over midnight, further
           Schedule{12 * 3600, 7},  // a delay inside one day
           Schedule{37, DAY - 30},  // to within a few seconds of the start, a day on
       }) {
    const std::vector<TickRange> ranges = schedule_ticks(schedule);
    std::set<std::uint32_t> given;
    const std::uint64_t end = std::uint64_t{schedule.second_of_day} + schedule.jitter_seconds + 1;
    // The long window is sampled over its first and last seconds and its midnight only.
    const auto sampled = [&](std::uint64_t second) {
      return end - schedule.second_of_day <= 10 || second < schedule.second_of_day + 3 ||
             second + 3 >= end || second % DAY + 3 >= DAY || second % DAY < 3;
    };
    for (std::uint64_t second = schedule.second_of_day; second < end; ++second) {
      if (!sampled(second)) {
        continue;
      }
      const auto of_day = static_cast<std::uint32_t>(second % DAY);
      for (std::uint32_t ns = 0; ns < 1000 * MILLISECOND; ns += 7 * MILLISECOND) {
        given.insert(ticks_of_day(of_day, ns));
      }
      given.insert(ticks_of_day(of_day, 1000 * MILLISECOND - 1));
    }
    const std::set<std::uint32_t> window = ticks_in(ranges);
    for (const std::uint32_t tick : given) {
      EXPECT_TRUE(window.count(tick)) << schedule.second_of_day << "+" << schedule.jitter_seconds
                                      << ": tick " << tick << " is missing";
    }
    if (end - schedule.second_of_day <= 10) {
      EXPECT_EQ(window, given) << schedule.second_of_day << "+" << schedule.jitter_seconds;
    } else {
      // The ticks between the sampled seconds lie between sampled ones, so the ranges' ends
      // are all the comparison needs.
      for (const TickRange& range : ranges) {
        EXPECT_TRUE(given.count(range.first)) << range.first;
        EXPECT_TRUE(given.count(range.last)) << range.last;
      }
    }
  }
}

TEST(ScheduleTicks, CoverTheDayOnceWhenTheDelayReachesAroundIt) {
  for (const Schedule schedule : {Schedule{0, DAY}, Schedule{DAY - 1, DAY}, Schedule{5, DAY - 1}}) {
    EXPECT_EQ(schedule_ticks(schedule), (std::vector<TickRange>{{0, TICKS_PER_DAY - 1}}))
        << schedule.second_of_day << "+" << schedule.jitter_seconds;
  }
  const ScheduleDraws draws = schedule_draws(40.0F, Schedule{DAY - 1, DAY});
  EXPECT_EQ(draws.ticks, TICKS_PER_DAY);
  EXPECT_EQ(draws.entries, draws_of_day(40.0F).size());
}

// A window's different entries, counted by index or sorted, are the program's draws at its
// ticks: within a day, across midnight, for counts of every way the day is drawn.
TEST(ScheduleDraws, CountTheDifferentEntriesOfTheWindowsTicks) {
  for (const Schedule schedule : {Schedule{4 * 3600, 3600}, Schedule{DAY - 30, 120}}) {
    for (const float count : {44.0F, -3.0F, 2.5F, 16777216.0F, 3.0e7F}) {
      std::set<float> drawn;
      for (const TickRange& range : schedule_ticks(schedule)) {
        for (std::uint32_t tick = range.first; tick <= range.last; ++tick) {
          drawn.insert(draw_at_tick(count, tick));
        }
      }
      EXPECT_EQ(schedule_draws(count, schedule).entries, drawn.size())
          << count << " at " << schedule.second_of_day;
    }
  }
}

// The count the sentence names is the count line's whole value, however large.
TEST(ScheduleSentence, NamesCountsOfAnySizeExactly) {
  const Schedule schedule{4 * 3600, 0};
  struct Case {
    float count;
    std::string ending;
  };
  for (const Case& c : {
           Case{1000.0F, ", of the 1,000 the count gives."},
           Case{16777216.0F, ", of the 16,777,216 the count gives."},
           Case{18446744073709551616.0F, ", of the 18,446,744,073,709,551,616 the count gives."},
           Case{std::numeric_limits<float>::max(),
                ", of the 340,282,346,638,528,859,811,704,183,484,516,925,440 the count gives."},
           Case{2.5F, "."},
           Case{-3.0F, "."},
       }) {
    const ScheduleDraws draws = schedule_draws(c.count, schedule);
    const std::string sentence = schedule_sentence(schedule, draws, c.count);
    ASSERT_GE(sentence.size(), c.ending.size());
    EXPECT_EQ(sentence.substr(sentence.size() - c.ending.size()), c.ending) << sentence;
    EXPECT_EQ(draws.ticks, 19u);
    EXPECT_LE(draws.entries, 19u);
  }
}

}  // namespace
}  // namespace quorlith
