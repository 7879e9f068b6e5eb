#include "runtime/random_draw.h"

#include <bit>
#include <cstdint>

namespace quorlith {
namespace {

// SECONDS_PER_TICK exactly: its 53-bit significand fits the extended one without rounding.
Extended seconds_per_tick() {
  constexpr auto BITS = std::bit_cast<std::uint64_t>(SECONDS_PER_TICK);
  constexpr std::uint64_t HIDDEN_BIT = std::uint64_t{1} << 52;
  const auto biased = static_cast<std::int32_t>((BITS >> 52) & 0x7FF);
  return make_extended((BITS & (HIDDEN_BIT - 1)) | HIDDEN_BIT, biased - 1075);
}

}  // namespace

Extended clock_seconds(TickSource& clock) {
  return multiply(make_extended(clock.ticks()), seconds_per_tick());
}

void seed_random(std::uint32_t& random_state, const Extended& x, Location where) {
  random_state = store_single(x, where).bits;
}

Extended next_random(std::uint32_t& random_state) {
  random_state = random_state * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
  // The lowest bit of the state has the shortest period, so it takes no part in the value.
  return make_extended(random_state >> 1, -31);
}

Extended floor_real(const Extended& x) {
  if (x.significand == 0 || x.exponent >= 0) {
    return x;
  }
  if (x.exponent <= -64) {
    return x.negative ? make_extended(1, 0, true) : Extended{};
  }
  const std::int32_t fraction_bits = -x.exponent;
  const std::uint64_t whole = x.significand >> fraction_bits;
  const bool has_fraction = (x.significand << (64 - fraction_bits)) != 0;
  return make_extended(whole + (x.negative && has_fraction ? 1 : 0), 0, x.negative);
}

Single draw_entry_number(TickSource& clock, std::uint32_t& random_state, Single n, Location where) {
  seed_random(random_state, clock_seconds(clock), where);
  const Extended r = next_random(random_state);
  // r has at most 31 significant bits and n 24, so the product is exact: r x n < n holds
  // exactly and the draw never reaches n + 1.
  const Extended whole = floor_real(multiply(r, extend_single(n)));
  return store_single(add(whole, make_extended(1)), where);
}

}  // namespace quorlith
