// The clock-seeded random draw of an entry number: a 32-bit linear congruential generator
// seeded from the time of day just before each draw.
#pragma once

#include <bit>
#include <cstdint>

#include "board/clock.h"
#include "platform/platform.h"
#include "runtime/number.h"

namespace quorlith {

// The binary64 value nearest to TIMER_DIVISOR / TIMER_HZ: both are exact in binary64 and the
// quotient is rounded once, when the compiler evaluates it.
inline constexpr double SECONDS_PER_TICK =
    static_cast<double>(TIMER_DIVISOR) / static_cast<double>(TIMER_HZ);
static_assert(std::bit_cast<std::uint64_t>(SECONDS_PER_TICK) == 0x3FAC1F31BA31008B);
inline constexpr std::uint32_t RANDOM_MULTIPLIER = 134775813;  // 08088405 hexadecimal
inline constexpr std::uint32_t RANDOM_INCREMENT = 1;

// Seconds since midnight: the tick count read once from `clock`, times SECONDS_PER_TICK.
Extended clock_seconds(TickSource& clock);

// Sets `random_state` to the binary32 encoding of `x` rounded to single precision; raises 6
// at `where` for an `x` beyond the single range, which no clock value is.
void seed_random(std::uint32_t& random_state, const Extended& x, Location where);

// Advances `random_state` one step and returns (state >> 1) / 2^31, in [0, 1).
Extended next_random(std::uint32_t& random_state);

// The largest whole number not greater than `x`.
Extended floor_real(const Extended& x);

// Draws an entry number for the count `n`: floor(r x n) + 1 with r the first value after
// seeding from the clock, stored as a single. For a whole n >= 1 the result lies in 1..n.
// `where` is the place of the draw; no count of the single range makes it fail.
Single draw_entry_number(TickSource& clock, std::uint32_t& random_state, Single n, Location where);

}  // namespace quorlith
