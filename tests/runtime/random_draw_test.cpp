#include "runtime/random_draw.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/number.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

struct SettableTicks : TickSource {
  std::uint32_t now = 0;
  int reads = 0;
  std::uint32_t ticks() override {
    ++reads;
    return now;
  }
};

double approximate(const Extended& x) {
  const double magnitude = std::ldexp(static_cast<double>(x.significand), x.exponent);
  return x.negative ? -magnitude : magnitude;
}

std::string describe(const Extended& x) {
  return (x.negative ? "-" : "+") + std::to_string(x.significand) + " x 2^" +
         std::to_string(x.exponent);
}

// The binary32 encoding of the single nearest to ticks x SECONDS_PER_TICK, from the exact
// integer product of the tick count and the constant's 53-bit significand.
std::uint32_t nearest_single_to_seconds(std::uint32_t ticks) {
  const auto constant = std::bit_cast<std::uint64_t>(SECONDS_PER_TICK);
  const std::uint64_t significand =
      (constant & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int exponent = static_cast<int>((constant >> 52) & 0x7FF) - 1075;
  // ticks x significand < 2^74, split as high x 2^32 + low.
  const std::uint64_t low_part = ticks * (significand & 0xFFFFFFFF);
  const std::uint64_t high = ticks * (significand >> 32) + (low_part >> 32);
  const std::uint64_t low = low_part & 0xFFFFFFFF;
  // Dropping 11 bits into a sticky bit keeps more than the 24 bits wanted plus a round bit.
  const std::uint64_t product = (high << 21) | (low >> 11);
  const bool sticky = (low & 0x7FF) != 0;
  const auto length = static_cast<int>(std::bit_width(product));
  if (length <= 24) {
    return 0;  // only tick 0 has so short a product (any other is 2^41 or more): +0.0
  }
  const int dropped = length - 24;
  std::uint64_t kept = product >> dropped;
  const std::uint64_t rest = product & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (sticky || (kept & 1) != 0))) {
    ++kept;
  }
  // kept x 2^unit with kept of 24 bits, or exactly 2^24. Adding kept, hidden bit included, to
  // the exponent field less one gives the encoding, and carries 2^24 into the next binade.
  const int unit = dropped + 11 + exponent;
  return (static_cast<std::uint32_t>(unit + 149) << 23) + static_cast<std::uint32_t>(kept);
}

TEST(ClockSeconds, ReadsTheClockOnce) {
  SettableTicks clock;
  clock.now = 1000;
  const Extended seconds = clock_seconds(clock);
  EXPECT_EQ(clock.reads, 1);
  EXPECT_NEAR(approximate(seconds), 54.92549321979919, 1e-12);
}

TEST(SeedRandom, EveryTickOfTheDaySeedsTheNearestSingle) {
  SettableTicks clock;
  std::uint32_t previous = 0;
  for (std::uint32_t tick = 1; tick < TICKS_PER_DAY; ++tick) {
    clock.now = tick;
    std::uint32_t state = 0;
    seed_random(state, clock_seconds(clock), TEST_HERE);
    ASSERT_EQ(state, nearest_single_to_seconds(tick)) << "tick " << tick;
    // Positive singles order as their encodings, so a rising state differs from the last.
    ASSERT_GT(state, previous) << "tick " << tick;
    previous = state;
  }
}

struct WorkedDraw {
  std::uint32_t tick;
  std::uint32_t seed_state;
  std::uint32_t next_state;
  double r;
  float draw_of_10;
  float draw_of_100;
};

TEST(DrawEntryNumber, WorkedDraws) {
  const std::vector<WorkedDraw> draws = {
      {0, 0x00000000, 0x00000001, 0.0, 1, 1},
      {1, 0x3D60F98E, 0x700217C7, 0.4375319346, 5, 44},
      {18, 0x3F7D18C0, 0x84347BC1, 0.5164258331, 6, 52},
      {1000, 0x425BB3B4, 0xD2135285, 0.8206073353, 9, 83},
      {786432, 0x4728BB2A, 0x8D9D4FD3, 0.5531816375, 6, 56},
      {1573039, 0x47A8BFF9, 0x311023DE, 0.1916525285, 2, 20},
  };
  SettableTicks clock;
  for (const WorkedDraw& d : draws) {
    clock.now = d.tick;
    std::uint32_t state = 0xDEADBEEF;
    seed_random(state, clock_seconds(clock), TEST_HERE);
    EXPECT_EQ(state, d.seed_state) << "tick " << d.tick;
    EXPECT_NEAR(approximate(next_random(state)), d.r, 5e-11) << "tick " << d.tick;
    EXPECT_EQ(state, d.next_state) << "tick " << d.tick;
    EXPECT_EQ(host_float(draw_entry_number(clock, state, single_of_whole(10), TEST_HERE)),
              d.draw_of_10)
        << "tick " << d.tick;
    EXPECT_EQ(host_float(draw_entry_number(clock, state, single_of_whole(100), TEST_HERE)),
              d.draw_of_100)
        << "tick " << d.tick;
  }
}

TEST(DrawEntryNumber, UnusualCounts) {
  struct Case {
    std::uint32_t tick;
    float n;
    float expected;
  };
  const std::vector<Case> cases = {
      {0, 1e6f, 1},
      {0, -5, 1},
      {1000, 0, 1},
      {1573039, 0, 1},
      {1000, 1, 1},
      {1573039, 1, 1},
      {1000, 2.5f, 3},
      {1, 2.5f, 2},
      {1573039, -5, 0},
      {18, -5, -2},
      {1000, 0.5f, 1},
      // r x n = 13767505.695...: rounding it to a single first would draw 13767507.
      {1000, 16777215, 13767506},
  };
  SettableTicks clock;
  for (const Case& c : cases) {
    clock.now = c.tick;
    std::uint32_t state = 0;
    EXPECT_EQ(host_float(draw_entry_number(clock, state, single_of(c.n), TEST_HERE)), c.expected)
        << "tick " << c.tick << ", n " << c.n;
  }
}

TEST(NextRandom, StateSequenceFromZero) {
  std::uint32_t state = 0;
  for (const std::uint32_t expected : {0x00000001u, 0x08088406u, 0xDC6DAC1Fu, 0x33DC589Cu}) {
    next_random(state);
    EXPECT_EQ(state, expected);
  }
}

// The state whose next step is 0xFFFFFFFF, the one that gives the largest r.
std::uint32_t state_before_largest_r() {
  // Newton's iteration doubles the correct low bits of an inverse modulo 2^32 each time.
  std::uint32_t inverse = RANDOM_MULTIPLIER;
  for (int i = 0; i < 5; ++i) {
    inverse *= 2 - RANDOM_MULTIPLIER * inverse;
  }
  return (0xFFFFFFFF - RANDOM_INCREMENT) * inverse;
}

TEST(NextRandom, LargestValueKeepsTheDrawBelowTheCount) {
  std::uint32_t state = state_before_largest_r();
  const Extended r = next_random(state);
  ASSERT_EQ(state, 0xFFFFFFFF);
  ASSERT_EQ(describe(r), describe(make_extended(0x7FFFFFFF, -31)));
  // The draw's own steps: r x n must stay exact, or 16777215 x (1 - 2^-31) would round up
  // to the count and the draw would give 16777216.
  const Extended one = make_extended(1);
  for (const float n : {16777215.0f, 1.0f, 2.5f, -5.0f}) {
    const Extended drawn = add(floor_real(multiply(r, extend_single(single_of(n)))), one);
    const float expected = n == 2.5f ? 3.0f : n < 0 ? -4.0f : n;
    EXPECT_EQ(host_float(store_single(drawn, TEST_HERE)), expected) << n;
  }
}

TEST(FloorReal, RoundsTowardMinusInfinity) {
  struct Case {
    Extended x;
    Extended floor;
  };
  const std::vector<Case> cases = {
      {make_extended(5, -1), make_extended(2)},
      {make_extended(5, -1, true), make_extended(3, 0, true)},
      {make_extended(3, -2), Extended{}},
      {make_extended(3, -2, true), make_extended(1, 0, true)},
      {make_extended(1, -70), Extended{}},
      {make_extended(1, -70, true), make_extended(1, 0, true)},
      {make_extended(3, 0, true), make_extended(3, 0, true)},
      {make_extended((std::uint64_t{1} << 41) + 1, -1), make_extended(1, 40)},
      {make_extended(~std::uint64_t{0}, -1, true), make_extended(std::uint64_t{1} << 63, 0, true)},
      {make_extended(1, 100), make_extended(1, 100)},
      {Extended{true, 0, 0}, Extended{true, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(floor_real(c.x)), describe(c.floor)) << describe(c.x);
  }
}

}  // namespace
}  // namespace quorlith
