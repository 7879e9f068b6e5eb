// A tick's draw is floor(r x count) + 1, with r the first value of the generator seeded from
// the tick, and every step of that is monotone in r: the product is exact, the floor and the
// sum with 1 keep order, and so does rounding to a single. So over the ticks sorted by their
// r once, the entry numbers for any count come in runs, rising for a positive count and
// falling for a negative one. A count with few entry numbers has few runs, and their ends are
// found by galloping and bisection with the program's own draw at single ticks; a count with
// many is drawn at every tick in that order, which needs no sort.
#include "kit/check/check_draw.h"

#include <algorithm>
#include <bit>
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

// Buckets by the top bits of the 31-bit random value: about 24 ticks to a bucket.
constexpr std::uint32_t BUCKET_BITS = 20;
constexpr std::uint32_t RANDOM_VALUE_BITS = 31;

// The day's ticks in ascending order of the first random value after seeding from them, ties
// by tick. A bucket sort: one pass to count, one to place each tick keyed by its value, and
// an insertion sort of each small bucket; a full comparison sort of the day took most of a
// small board's check.
const std::vector<std::uint32_t>& ticks_by_random_value() {
  static const std::vector<std::uint32_t> order = [] {
    const auto bucket = [](std::uint64_t keyed) {
      return static_cast<std::size_t>(keyed >> (TICK_BITS + RANDOM_VALUE_BITS - BUCKET_BITS));
    };
    const auto keyed_tick = [](std::uint32_t tick) {
      return std::uint64_t{day_first_random_value(tick)} << TICK_BITS | tick;
    };
    std::vector<std::uint32_t> starts((std::size_t{1} << BUCKET_BITS) + 1, 0);
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      ++starts[bucket(keyed_tick(tick)) + 1];
    }
    for (std::size_t i = 1; i < starts.size(); ++i) {
      starts[i] += starts[i - 1];
    }
    std::vector<std::uint64_t> keyed(TICKS_PER_DAY);
    {
      std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
      for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
        const std::uint64_t key = keyed_tick(tick);
        keyed[next[bucket(key)]++] = key;
      }
    }
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
      for (std::size_t j = starts[i] + 1; j < starts[i + 1]; ++j) {
        const std::uint64_t key = keyed[j];
        std::size_t k = j;
        for (; k > starts[i] && keyed[k - 1] > key; --k) {
          keyed[k] = keyed[k - 1];
        }
        keyed[k] = key;
      }
    }
    std::vector<std::uint32_t> ticks(TICKS_PER_DAY);
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      ticks[i] = static_cast<std::uint32_t>(keyed[i] & ((std::uint64_t{1} << TICK_BITS) - 1));
    }
    return ticks;
  }();
  return order;
}

}  // namespace

std::uint32_t day_first_random_value(std::uint32_t tick) {
  // The seed is the single nearest to tick x SECONDS_PER_TICK; for every tick of a day the
  // binary64 product rounded to single is that single (the tests hold this against the
  // program's clock_seconds and seed_random at every tick). It costs a few instructions
  // where the program's extended product costs a hundred, and the order is built from all
  // 1,573,040 of them on every check.
  const auto seed = static_cast<float>(static_cast<double>(tick) * SECONDS_PER_TICK);
  std::uint32_t state = std::bit_cast<std::uint32_t>(seed);
  state = state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
  return state >> 1;
}

float draw_at_tick(float count, std::uint32_t tick) {
  SettableClock clock(tick);
  std::uint32_t random_state = 0;
  return host_float(draw_entry_number(clock, random_state, single_of(count), UNREPORTED));
}

void visit_draws_of_day(float count, const DrawVisitor& visit) {
  const std::vector<std::uint32_t>& order = ticks_by_random_value();
  const std::size_t size = order.size();
  if (std::fabs(static_cast<double>(count)) > MOST_RUNS_SOUGHT) {
    // A negative count's entries fall as the random value rises: walked from the top they
    // come lowest first, as for a positive count from the bottom.
    const bool downwards = count < 0.0F;
    DayDraw run{};
    for (std::size_t i = 0; i < size; ++i) {
      const std::uint32_t tick = order[downwards ? size - 1 - i : i];
      const float entry = draw_at_tick(count, tick);
      if (run.ticks != 0 && run.entry != entry) {
        visit(run);
        run.ticks = 0;
      }
      if (run.ticks == 0) {
        run = DayDraw{entry, 0, tick};
      }
      ++run.ticks;
    }
    visit(run);
    return;
  }
  const auto draw = [&](std::size_t position) { return draw_at_tick(count, order[position]); };
  std::vector<DayDraw> draws;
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
  if (count < 0.0F) {
    std::reverse(draws.begin(), draws.end());
  }
  for (const DayDraw& each : draws) {
    visit(each);
  }
}

std::vector<DayDraw> draws_of_day(float count) {
  std::vector<DayDraw> draws;
  visit_draws_of_day(count, [&draws](const DayDraw& draw) { draws.push_back(draw); });
  return draws;
}

void FailingDrawTally::see(const DayDraw& draw) {
  const DrawFate drawn = fate_(draw.entry);
  if (drawn.error == 0) {
    return;
  }
  FailingEntries& group = groups_[{drawn.error, drawn.step}];
  group.error = drawn.error;
  group.step = drawn.step;
  group.entries.push_back(static_cast<double>(draw.entry));
  group.ticks += draw.ticks;
}

std::vector<FailingEntries> FailingDrawTally::take() {
  std::vector<FailingEntries> failing;
  failing.reserve(groups_.size());
  for (auto& [key, group] : groups_) {
    failing.push_back(std::move(group));
  }
  groups_.clear();
  return failing;
}

std::vector<FailingEntries> failing_draws(const std::vector<DayDraw>& draws,
                                          const FateOfEntry& fate) {
  FailingDrawTally tally(fate);
  for (const DayDraw& draw : draws) {
    tally.see(draw);
  }
  return tally.take();
}

}  // namespace quorlith
