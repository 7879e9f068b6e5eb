// A tick's draw is floor(r x count) + 1, with r the first value of the generator seeded from
// the tick, and every step of that is monotone in r: the product is exact, the floor and the
// sum with 1 keep order, and so does rounding to a single. So over the ticks sorted by their
// r once, the entry numbers for any count come in runs, rising for a positive count and
// falling for a negative one. A count with few entry numbers has few runs, and their ends are
// found by galloping and bisection with the program's own draw at single ticks; a count with
// many is drawn at every tick in that order, which needs no sort.
#include "kit/check/check_draw.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "board/board.h"
#include "runtime/random_draw.h"
#include "runtime/run_time_error.h"

namespace quorlith {
namespace {

class SettableClock : public TickSource {
 public:
  explicit SettableClock(std::uint32_t tick) : tick_(tick) {}
  std::uint32_t ticks() override { return tick_; }

 private:
  std::uint32_t tick_;
};

// Counts with at most this many entry numbers are drawn by runs, the others at every tick.
constexpr double MOST_RUNS_SOUGHT = TICKS_PER_DAY / 16.0;
constexpr std::uint32_t TICK_BITS = 21;
static_assert(TICKS_PER_DAY <= (std::uint32_t{1} << TICK_BITS));

// The day's ticks in ascending order of the first random value after seeding from them.
// next_random's value is the state it leaves shifted right once, over 2^31.
const std::vector<std::uint32_t>& ticks_by_random_value() {
  static const std::vector<std::uint32_t> order = [] {
    std::vector<std::uint64_t> keyed(TICKS_PER_DAY);
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      SettableClock clock(tick);
      std::uint32_t state = 0;
      seed_random(state, clock_seconds(clock), UNREPORTED);
      next_random(state);
      keyed[tick] = std::uint64_t{state >> 1} << TICK_BITS | tick;
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> ticks(TICKS_PER_DAY);
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      ticks[i] = static_cast<std::uint32_t>(keyed[i] & ((std::uint64_t{1} << TICK_BITS) - 1));
    }
    return ticks;
  }();
  return order;
}

}  // namespace

float draw_at_tick(float count, std::uint32_t tick) {
  SettableClock clock(tick);
  std::uint32_t random_state = 0;
  return draw_entry_number(clock, random_state, count, UNREPORTED);
}

std::vector<DayDraw> draws_of_day(float count) {
  const std::vector<std::uint32_t>& order = ticks_by_random_value();
  const std::size_t size = order.size();
  const auto draw = [&](std::size_t position) { return draw_at_tick(count, order[position]); };
  std::vector<DayDraw> draws;
  if (std::fabs(static_cast<double>(count)) > MOST_RUNS_SOUGHT) {
    for (std::size_t position = 0; position < size; ++position) {
      const float entry = draw(position);
      if (draws.empty() || draws.back().entry != entry) {
        draws.push_back(DayDraw{entry, 0, order[position]});
      }
      ++draws.back().ticks;
    }
  } else {
    std::size_t start = 0;
    while (start < size) {
      const float entry = draw(start);
      // The run holds `last`; the first position past it lies at or before `beyond`.
      std::size_t last = start;
      std::size_t step = 1;
      while (last + step < size && draw(last + step) == entry) {
        last += step;
        step *= 2;
      }
      std::size_t beyond = std::min(last + step, size);
      while (beyond - last > 1) {
        const std::size_t middle = last + (beyond - last) / 2;
        (draw(middle) == entry ? last : beyond) = middle;
      }
      draws.push_back(DayDraw{entry, last - start + 1, order[start]});
      start = last + 1;
    }
  }
  if (count < 0.0F) {
    std::reverse(draws.begin(), draws.end());
  }
  return draws;
}

std::vector<FailingEntries> failing_draws(const std::vector<DayDraw>& draws,
                                          const FateOfEntry& fate) {
  std::map<std::pair<std::uint32_t, Step>, FailingEntries> groups;
  for (const DayDraw& draw : draws) {
    const DrawFate drawn = fate(draw.entry);
    if (drawn.error == 0) {
      continue;
    }
    FailingEntries& group = groups[{drawn.error, drawn.step}];
    group.error = drawn.error;
    group.step = drawn.step;
    group.entries.push_back(static_cast<double>(draw.entry));
    group.ticks += draw.ticks;
  }
  std::vector<FailingEntries> failing;
  failing.reserve(groups.size());
  for (auto& [key, group] : groups) {
    failing.push_back(std::move(group));
  }
  return failing;
}

}  // namespace quorlith
