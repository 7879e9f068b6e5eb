#include "platform/ticks_of_day.h"

#include "board/clock.h"

namespace quorlith {
namespace {

constexpr std::uint64_t NANOSECONDS = 1000000000;

}  // namespace

std::uint32_t ticks_of_day(std::uint32_t seconds_of_day, std::uint32_t nanoseconds) {
  // floor((s + ns / 10^9) x TIMER_HZ / TIMER_DIVISOR) in integers: the whole seconds'
  // share first, so no intermediate exceeds 64 bits.
  const std::uint64_t scaled = std::uint64_t{seconds_of_day} * TIMER_HZ;
  const std::uint64_t whole = scaled / TIMER_DIVISOR;
  const std::uint64_t rest = (scaled % TIMER_DIVISOR) * NANOSECONDS + nanoseconds * TIMER_HZ;
  const std::uint64_t ticks = whole + rest / (TIMER_DIVISOR * NANOSECONDS);
  return static_cast<std::uint32_t>(ticks < TICKS_PER_DAY ? ticks : TICKS_PER_DAY - 1);
}

}  // namespace quorlith
