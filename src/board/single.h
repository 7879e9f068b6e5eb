// The program's one number type: a single-precision real held as its IEEE 754 binary32 bits.
// Every compare is made on the bits with integer arithmetic, so a machine without a
// floating-point unit runs the program as one with it does, and every host gives the same
// answer.
#pragma once

#include <bit>
#include <cstdint>

namespace quorlith {

struct Single {
  std::uint32_t bits = 0;
};

inline constexpr std::uint32_t SINGLE_SIGN_BIT = 0x80000000;
inline constexpr std::uint32_t SINGLE_INFINITY_BITS = 0x7F800000;
// 2^24: from here on not every whole number has a single of its own.
inline constexpr std::uint32_t LAST_EXACT_WHOLE_SINGLE = 16777216;

constexpr bool is_nan(Single x) {
  return (x.bits & ~SINGLE_SIGN_BIT) > SINGLE_INFINITY_BITS;
}

namespace single_detail {
// A key that orders as the values do: the magnitude's bits order as the magnitudes, and both
// zeros get the key 0.
constexpr std::int32_t order_key(Single x) {
  const auto magnitude = static_cast<std::int32_t>(x.bits & ~SINGLE_SIGN_BIT);
  return (x.bits & SINGLE_SIGN_BIT) != 0 ? -magnitude : magnitude;
}
}  // namespace single_detail

// The compares of the floating-point unit: a NaN is neither less, greater nor equal, and
// negative zero equals zero.
constexpr bool singles_equal(Single a, Single b) {
  return !is_nan(a) && !is_nan(b) && single_detail::order_key(a) == single_detail::order_key(b);
}
constexpr bool single_less(Single a, Single b) {
  return !is_nan(a) && !is_nan(b) && single_detail::order_key(a) < single_detail::order_key(b);
}

// The single of a whole number of magnitude up to 2^24, exactly.
constexpr Single single_of_whole(std::int32_t n) {
  const std::uint32_t sign = n < 0 ? SINGLE_SIGN_BIT : 0;
  const std::uint32_t magnitude =
      n < 0 ? 0U - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  if (magnitude == 0) {
    return Single{sign};
  }
  const auto top = static_cast<std::uint32_t>(std::bit_width(magnitude) - 1);
  // Only 2^24 itself has its top bit above the 23 bits of the fraction.
  const std::uint32_t fraction =
      (top <= 23 ? magnitude << (23 - top) : magnitude >> (top - 23)) & 0x7FFFFF;
  return Single{sign | ((127 + top) << 23) | fraction};
}

// True with `value` set when `x` is a whole number from 0 to 2^24 (negative zero among them).
constexpr bool whole_count_of(Single x, std::uint32_t& value) {
  const std::uint32_t magnitude = x.bits & ~SINGLE_SIGN_BIT;
  if (magnitude == 0) {
    value = 0;
    return true;
  }
  const auto biased = static_cast<std::int32_t>(magnitude >> 23);
  if ((x.bits & SINGLE_SIGN_BIT) != 0 || biased < 127 || biased > 127 + 24) {
    return false;
  }
  const std::uint32_t significand = (magnitude & 0x7FFFFF) | 0x800000;
  if (biased - 127 > 23) {
    value = significand << 1;  // 2^24 is the only one past 23 bits that is in range
    return value == LAST_EXACT_WHOLE_SINGLE;
  }
  const auto fraction_bits = static_cast<std::uint32_t>(23 - (biased - 127));
  if ((significand & ((std::uint32_t{1} << fraction_bits) - 1)) != 0) {
    return false;
  }
  value = significand >> fraction_bits;
  return true;
}

// The host's float of the same bits and back: for the sysop's tools and the tests, which run
// on hosts that have one. The program itself never converts.
inline float host_float(Single x) {
  return std::bit_cast<float>(x.bits);
}
inline Single single_of(float x) {
  return Single{std::bit_cast<std::uint32_t>(x)};
}

}  // namespace quorlith
