// The timer tick count of a time of day, the same arithmetic on every host: each host's clock
// gives the local time of day and this turns it into the count the draw is seeded from.
#pragma once

#include <cstdint>

namespace quorlith {

// Ticks for a time of day: floor(seconds since midnight x TIMER_HZ / TIMER_DIVISOR), held at
// the day's last tick, TICKS_PER_DAY - 1. A leap second (DAY_SECONDS) counts as the last second.
std::uint32_t ticks_of_day(std::uint32_t seconds_of_day, std::uint32_t nanoseconds);

}  // namespace quorlith
