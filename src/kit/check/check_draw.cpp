// A tick's draw is floor(r x count) + 1, with r the first value of the generator seeded from
// the tick. For a count of at most 2^24 in size that is integer arithmetic on the 31-bit value
// behind r (quick_count and quick_index, held to the program's draw at every tick by the
// tests), so the day is tallied in one pass over its ticks: by entry in an array of counters
// when the count has no more entries than the day has ticks, else sorted. Any other count is
// drawn with the program's own draw over the ticks sorted by r once: every step of the draw is
// monotone in r (the product is exact, the floor and the sum with 1 keep order, and so does
// rounding to a single), so its entry numbers come in runs, rising for a positive count and
// falling for a negative one.
#include "kit/check/check_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
    // Every place is written before it is read: no zero-fill.
    const std::unique_ptr<std::uint64_t[]> keyed(new std::uint64_t[TICKS_PER_DAY]);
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
    std::vector<std::uint32_t> ticks;
    ticks.reserve(TICKS_PER_DAY);
    for (std::size_t i = 0; i < TICKS_PER_DAY; ++i) {
      ticks.push_back(static_cast<std::uint32_t>(keyed[i] & ((std::uint64_t{1} << TICK_BITS) - 1)));
    }
    return ticks;
  }();
  return order;
}

// The largest count in size that the quick form draws: below it every entry number and the
// product of the random value with the count's significand are exact in integers.
constexpr float QUICK_MOST = 16777216.0F;  // 2^24
constexpr std::uint32_t SIGNIFICAND_BITS = 23;
constexpr std::uint32_t EXPONENT_MASK = 0xFF;
constexpr std::int32_t LOWEST_BIT_EXPONENT = -149;  // of a subnormal single's lowest bit
constexpr std::int32_t EXPONENT_BIAS = 150;         // 127 and the 23 bits after the point

// Bands of the index range that a count with more indexes than ticks is sorted in, by the
// indexes' top bits; each band's indexes are then sorted by their lower bits, within the
// cache. A tally of two bits for each of 2^24 indexes took 4 MB and a walk of every word.
constexpr std::size_t BANDS = 128;
// The lower bits of an index are sorted in two counting passes of at most this many bits.
constexpr int MOST_DIGIT_BITS = 11;

// Moves `size` values from `from` to `to` in the order of their bits [shift, shift + width),
// stably.
void counting_pass(const std::uint32_t* from, std::uint32_t* to, std::size_t size, int shift,
                   int width) {
  std::array<std::uint32_t, (std::size_t{1} << MOST_DIGIT_BITS) + 1> starts{};
  const std::uint32_t mask = (std::uint32_t{1} << width) - 1;
  for (std::size_t i = 0; i < size; ++i) {
    ++starts[(from[i] >> shift & mask) + 1];
  }
  for (std::size_t digit = 1; digit <= mask; ++digit) {
    starts[digit] += starts[digit - 1];
  }
  for (std::size_t i = 0; i < size; ++i) {
    to[starts[from[i] >> shift & mask]++] = from[i];
  }
}

// Sorts `size` values by their lowest `bits` bits, through `spare`, which has room for them.
void sort_low_bits(std::uint32_t* values, std::size_t size, int bits, std::uint32_t* spare) {
  const int low = bits / 2;
  counting_pass(values, spare, size, 0, low);
  counting_pass(spare, values, size, low, bits - low);
}

// Hands the draws on to a visitor a block at a time.
class DrawBlocks {
 public:
  explicit DrawBlocks(const DrawVisitor& visit) : visit_(visit) {}
  void add(const DayDraw& draw) {
    block_[size_++] = draw;
    if (size_ == block_.size()) {
      flush();
    }
  }
  void flush() {
    if (size_ != 0) {
      visit_(std::span<const DayDraw>(block_.data(), size_));
    }
    size_ = 0;
  }

 private:
  const DrawVisitor& visit_;
  std::array<DayDraw, 512> block_{};
  std::size_t size_ = 0;
};

// The draws of a count in the quick form's reach, lowest entry first: tallied by index in an
// array of counters when there are no more indexes than ticks, else sorted.
void visit_quick_draws(const QuickCount& quick, DrawBlocks& visit) {
  const auto visit_index = [&](std::uint32_t index, std::uint64_t ticks) {
    visit.add(DayDraw{quick_entry(quick, index), ticks});
  };
  if (quick.span <= TICKS_PER_DAY) {
    std::vector<std::uint32_t> ticks(quick.span, 0);
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      ++ticks[quick_index(quick, day_first_random_value(tick))];
    }
    for (std::size_t i = 0; i < quick.span; ++i) {
      // A negative count's entry numbers fall as the index rises.
      const auto index = static_cast<std::uint32_t>(quick.negative ? quick.span - 1 - i : i);
      if (ticks[index] != 0) {
        visit_index(index, ticks[index]);
      }
    }
    return;
  }
  // The ticks' indexes are sorted in bands of the index range, one band after another, so
  // that the band at work stays in the cache. A band's indexes are found once to size it, once
  // to place; a sorted band is read off in runs of equal indexes.
  constexpr int BAND_BITS = static_cast<int>(std::bit_width(BANDS - 1));
  const int band_shift = std::max(static_cast<int>(std::bit_width(quick.span - 1)) - BAND_BITS, 0);
  static_assert(QUICK_MOST <= float(std::uint64_t{1} << (2 * MOST_DIGIT_BITS + BAND_BITS - 1)));
  const auto band_of = [band_shift](std::uint32_t index) {
    return static_cast<std::size_t>(index >> band_shift);
  };
  std::array<std::uint32_t, BANDS + 1> starts{};
  for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
    ++starts[band_of(quick_index(quick, day_first_random_value(tick))) + 1];
  }
  std::size_t widest = 0;
  for (std::size_t band = 1; band <= BANDS; ++band) {
    widest = std::max<std::size_t>(widest, starts[band]);
    starts[band] += starts[band - 1];
  }
  // Every place is written before it is read: no zero-fill.
  const std::unique_ptr<std::uint32_t[]> banded(new std::uint32_t[TICKS_PER_DAY]);
  {
    std::array<std::uint32_t, BANDS + 1> next = starts;
    for (std::uint32_t tick = 0; tick < TICKS_PER_DAY; ++tick) {
      const std::uint32_t index = quick_index(quick, day_first_random_value(tick));
      banded[next[band_of(index)]++] = index;
    }
  }
  const std::unique_ptr<std::uint32_t[]> spare(new std::uint32_t[widest]);
  for (std::size_t i = 0; i < BANDS; ++i) {
    // A negative count's entry numbers fall as the index rises.
    const std::size_t band = quick.negative ? BANDS - 1 - i : i;
    std::uint32_t* const first = banded.get() + starts[band];
    const std::size_t size = starts[band + 1] - starts[band];
    sort_low_bits(first, size, band_shift, spare.get());
    for (std::size_t at = 0; at < size;) {
      const std::size_t start = quick.negative ? size - 1 - at : at;
      std::size_t run = 1;
      while (at + run < size && first[quick.negative ? start - run : start + run] == first[start]) {
        ++run;
      }
      visit_index(first[start], run);
      at += run;
    }
  }
}

// The draws of any count, from the day's ticks in the order of their random values.
void visit_ordered_draws(float count, DrawBlocks& visit) {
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
        visit.add(run);
        run.ticks = 0;
      }
      if (run.ticks == 0) {
        run = DayDraw{entry, 0};
      }
      ++run.ticks;
    }
    visit.add(run);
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
    draws.push_back(DayDraw{entry, last - start + 1});
    start = last + 1;
  }
  if (count < 0.0F) {
    std::reverse(draws.begin(), draws.end());
  }
  for (const DayDraw& each : draws) {
    visit.add(each);
  }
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

std::optional<QuickCount> quick_count(float count) {
  if (!(std::fabs(count) <= QUICK_MOST)) {
    return std::nullopt;  // beyond 2^24, or not a number
  }
  const auto bits = std::bit_cast<std::uint32_t>(count);
  const std::uint32_t biased = bits >> SIGNIFICAND_BITS & EXPONENT_MASK;
  std::uint64_t significand = bits & ((std::uint32_t{1} << SIGNIFICAND_BITS) - 1);
  std::int32_t exponent = LOWEST_BIT_EXPONENT;
  if (biased != 0) {
    significand |= std::uint32_t{1} << SIGNIFICAND_BITS;
    exponent = static_cast<std::int32_t>(biased) - EXPONENT_BIAS;
  }
  QuickCount quick{};
  quick.negative = std::signbit(count);
  quick.significand = significand;
  quick.shift = static_cast<std::uint32_t>(31 - exponent);
  quick.span = static_cast<std::size_t>(std::ceil(std::fabs(count))) + 1;
  return quick;
}

std::uint32_t quick_index(const QuickCount& quick, std::uint32_t value) {
  // Below 2^55: the significand has 24 bits and the value 31.
  const std::uint64_t product = quick.significand * value;
  if (quick.shift >= 64) {
    return quick.negative && product != 0 ? 1 : 0;
  }
  const std::uint64_t whole = product >> quick.shift;
  const bool fraction = (product & ((std::uint64_t{1} << quick.shift) - 1)) != 0;
  return static_cast<std::uint32_t>(whole) + (quick.negative && fraction ? 1 : 0);
}

float quick_entry(const QuickCount& quick, std::uint32_t index) {
  const float whole = static_cast<float>(index);
  return quick.negative ? 1.0F - whole : whole + 1.0F;
}

void visit_draws_of_day(float count, const DrawVisitor& visit) {
  DrawBlocks blocks(visit);
  if (const std::optional<QuickCount> quick = quick_count(count)) {
    visit_quick_draws(*quick, blocks);
  } else {
    visit_ordered_draws(count, blocks);
  }
  blocks.flush();
}

std::vector<DayDraw> draws_of_day(float count) {
  std::vector<DayDraw> draws;
  visit_draws_of_day(count, [&draws](std::span<const DayDraw> block) {
    draws.insert(draws.end(), block.begin(), block.end());
  });
  return draws;
}

std::size_t most_draws_of_day(float count) {
  const std::optional<QuickCount> quick = quick_count(count);
  return quick ? std::min<std::size_t>(quick->span, TICKS_PER_DAY) : TICKS_PER_DAY;
}

void FailingDrawTally::see(std::span<const DayDraw> draws) {
  for (const DayDraw& draw : draws) {
    const DrawFate drawn = settled_ ? *settled_ : fate_(draw.entry);
    if (drawn.and_above) {
      settled_ = drawn;
    }
    if (drawn.error == 0) {
      continue;
    }
    if (last_group_ == nullptr || last_group_->error != drawn.error ||
        last_group_->step != drawn.step) {
      last_group_ = &groups_[{drawn.error, drawn.step}];
      last_group_->error = drawn.error;
      last_group_->step = drawn.step;
      if (groups_.size() == 1) {
        last_group_->entries.reserve(most_draws_);
      }
    }
    last_group_->entries.push_back(draw.entry);
    last_group_->ticks += draw.ticks;
  }
}

std::vector<FailingEntries> FailingDrawTally::take() {
  std::vector<FailingEntries> failing;
  failing.reserve(groups_.size());
  for (auto& [key, group] : groups_) {
    failing.push_back(std::move(group));
  }
  groups_.clear();
  last_group_ = nullptr;
  settled_.reset();
  return failing;
}

std::vector<FailingEntries> failing_draws(const std::vector<DayDraw>& draws,
                                          const FateOfEntry& fate) {
  FailingDrawTally tally(fate);
  tally.see(draws);
  return tally.take();
}

}  // namespace quorlith
