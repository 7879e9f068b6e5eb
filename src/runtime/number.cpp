#include "runtime/number.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/board.h"
#include "runtime/run_time_error.h"

// A decimal text becomes an exact integer M of at most 18 digits and a power of ten k; M is
// then multiplied or divided by 10^|k|, built from an exact small power and the table of
// powers 10^(8 x 2^i). All arithmetic is on integers: products and quotients are formed to
// 128 bits by hand and rounded once to the 64-bit significand, so every host computes the
// same bits.

namespace quorlith {
namespace {

constexpr std::uint64_t TOP_BIT = std::uint64_t{1} << 63;
constexpr std::int32_t MAX_DIGITS = 18;
constexpr std::int32_t MAX_EXPONENT = 9999;
// The decimal magnitude (point position plus exponent) from which a value is out of range
// of the extended type, in either direction.
constexpr std::int32_t OUT_OF_RANGE_MAGNITUDE = 4933;
// 2^127, the value that stands for a decimal number beyond the extended range.
constexpr Extended OVERFLOW_SUBSTITUTE{false, 127 - 63, TOP_BIT};

// 10^(8 x 2^i) for i = 0..9, rounded to nearest, ties to even (scripts/gen_powers_of_ten.py).
constexpr std::array<Extended, 10> POWERS_OF_TEN = {{
    {false, -37, 0xBEBC200000000000},    // 10^8
    {false, -10, 0x8E1BC9BF04000000},    // 10^16
    {false, 43, 0x9DC5ADA82B70B59E},     // 10^32
    {false, 149, 0xC2781F49FFCFA6D5},    // 10^64
    {false, 362, 0x93BA47C980E98CE0},    // 10^128
    {false, 787, 0xAA7EEBFB9DF9DE8E},    // 10^256
    {false, 1637, 0xE319A0AEA60E91C7},   // 10^512
    {false, 3338, 0xC976758681750C17},   // 10^1024
    {false, 6740, 0x9E8B3B5DC53D5DE5},   // 10^2048
    {false, 13543, 0xC46052028A20979B},  // 10^4096
}};
constexpr std::array<std::uint64_t, 8> SMALL_POWERS_OF_TEN = {1,     10,     100,     1000,
                                                              10000, 100000, 1000000, 10000000};

// An unsigned magnitude of 128 bits.
struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
};

Wide multiply_wide(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t LOW_HALF = 0xFFFFFFFF;
  const std::uint64_t low_low = (a & LOW_HALF) * (b & LOW_HALF);
  const std::uint64_t low_high = (a & LOW_HALF) * (b >> 32);
  const std::uint64_t high_low = (a >> 32) * (b & LOW_HALF);
  const std::uint64_t high_high = (a >> 32) * (b >> 32);
  const std::uint64_t middle = (low_low >> 32) + (low_high & LOW_HALF) + (high_low & LOW_HALF);
  return Wide{high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32),
              (middle << 32) | (low_low & LOW_HALF)};
}

Wide subtract(const Wide& a, const Wide& b) {
  const std::uint64_t borrow = a.low < b.low ? 1 : 0;
  return Wide{a.high - b.high - borrow, a.low - b.low};
}

void shift_left_one(Wide& value) {
  value.high = (value.high << 1) | (value.low >> 63);
  value.low <<= 1;
}

// Rounds (m.high x 2^64 + m.low) x 2^exponent to the 64-bit significand. `sticky` stands for
// nonzero bits below m.low; callers set it only when m.high is nonzero, so those bits stay
// below the round bit.
Extended round_wide(bool negative, Wide m, bool sticky, std::int32_t exponent) {
  if (m.high == 0 && m.low == 0) {
    return Extended{negative, 0, 0};
  }
  if (m.high == 0) {
    m = Wide{m.low, 0};
    exponent -= 64;
  }
  const int shift = std::countl_zero(m.high);
  if (shift > 0) {
    m = Wide{(m.high << shift) | (m.low >> (64 - shift)), m.low << shift};
    exponent -= shift;
  }
  const bool round_bit = (m.low & TOP_BIT) != 0;
  const bool below_round_bit = (m.low << 1) != 0 || sticky;
  Extended result{negative, exponent + 64, m.high};
  if (round_bit && (below_round_bit || (result.significand & 1) != 0)) {
    if (++result.significand == 0) {
      result.significand = TOP_BIT;
      ++result.exponent;
    }
  }
  return result;
}

// a / b for a nonzero b, by restoring division one bit at a time: 66 quotient bits keep a
// round bit whichever significand is the larger, and the remainder gives the sticky bit.
Extended divide(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (a.significand == 0) {
    return Extended{negative, 0, 0};
  }
  std::uint64_t remainder = a.significand;
  Wide quotient;
  for (int step = 0; step < 66; ++step) {
    // The doubled remainder can reach 2^65; its lost top bit means it exceeds b.
    const bool carry = step > 0 && (remainder & TOP_BIT) != 0;
    if (step > 0) {
      remainder <<= 1;
    }
    shift_left_one(quotient);
    if (carry || remainder >= b.significand) {
      remainder -= b.significand;
      quotient.low |= 1;
    }
  }
  return round_wide(negative, quotient, remainder != 0, a.exponent - b.exponent - 65);
}

// The significand of the smaller addend placed `distance` bits below the larger one's.
Wide align(std::uint64_t significand, std::int64_t distance, bool& sticky) {
  if (distance == 0) {
    return Wide{significand, 0};
  }
  if (distance < 64) {
    return Wide{significand >> distance, significand << (64 - distance)};
  }
  if (distance == 64) {
    return Wide{0, significand};
  }
  if (distance < 128) {
    sticky = (significand << (128 - distance)) != 0;
    return Wide{0, significand >> (distance - 64)};
  }
  sticky = true;
  return Wide{};
}

bool larger_magnitude(const Extended& a, const Extended& b) {
  return a.exponent > b.exponent || (a.exponent == b.exponent && a.significand >= b.significand);
}

// large x 2^64 + part; a carry out of the 128 bits moves the window up by one bit.
Wide sum_of_magnitudes(std::uint64_t large, const Wide& part, bool& sticky,
                       std::int32_t& exponent) {
  const Wide sum{large + part.high, part.low};
  if (sum.high >= large) {
    return sum;
  }
  sticky = sticky || (sum.low & 1) != 0;
  ++exponent;
  return Wide{(sum.high >> 1) | TOP_BIT, (sum.low >> 1) | (sum.high << 63)};
}

// large x 2^64 - part, with large x 2^64 >= part.
Wide difference_of_magnitudes(std::uint64_t large, const Wide& part, bool sticky) {
  const Wide difference = subtract(Wide{large, 0}, part);
  // Bits of the smaller term lost below the window are borrowed as one whole unit; the
  // sticky bit then stands for the part of that unit given back.
  return sticky ? subtract(difference, Wide{0, 1}) : difference;
}

// significand / 2^shift rounded to nearest, ties to even, for shift >= 1.
std::uint64_t round_shift(std::uint64_t significand, std::int32_t shift) {
  if (shift > 64) {
    return 0;
  }
  if (shift == 64) {
    return significand > TOP_BIT ? 1 : 0;
  }
  const std::uint64_t kept = significand >> shift;
  const std::uint64_t rest = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  return kept + ((rest > half || (rest == half && (kept & 1) != 0)) ? 1 : 0);
}

// 10^n for n < 8192, in the order that fixes its rounding: the exact small power first, then
// the table entries for the set bits of n div 8, lowest first.
Extended power_of_ten(std::uint32_t n) {
  Extended power = make_extended(SMALL_POWERS_OF_TEN[n % 8]);
  const std::uint32_t blocks = n / 8;
  for (std::size_t bit = 0; bit < POWERS_OF_TEN.size(); ++bit) {
    if (((blocks >> bit) & 1) != 0) {
      power = multiply(power, POWERS_OF_TEN[bit]);
    }
  }
  return power;
}

#if defined(QUORLITH_FAR_LINES)
// A line outside the data segment comes into a near window a piece at a time.
struct Cursor {
  FarText text;
  std::size_t at = 0;
  std::size_t window_start = 0;
  std::size_t window_length = 0;
  char window[32] = {};
  // A NUL past the end fits no rule of the number forms, so it ends every scan. Kept out of
  // line: the number rules look at the next byte in many places.
  [[gnu::noinline]] char peek() {
    if (at >= text.size()) {
      return '\0';
    }
    if (at < window_start || at - window_start >= window_length) {
      window_start = at;
      window_length = std::min(sizeof window, text.size() - at);
      copy_far_text(text, at, window, window_length);
    }
    return window[at - window_start];
  }
};
#else
struct Cursor {
  std::string_view text;
  std::size_t at = 0;
  // A NUL past the end fits no rule of the number forms, so it ends every scan.
  char peek() const { return at < text.size() ? text[at] : '\0'; }
};
#endif

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a digit in any base up to 16, or 16 for a byte that is no digit.
std::uint32_t digit_value(char c) {
  if (is_digit(c)) {
    return static_cast<std::uint32_t>(c - '0');
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<std::uint32_t>(c - 'A' + 10);
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<std::uint32_t>(c - 'a' + 10);
  }
  return 16;
}

// The mantissa as M, the count D of significant digits and the point position P: the value
// is 0.d1d2d3... x 10^P.
struct Mantissa {
  std::uint64_t value = 0;
  std::int32_t digits = 0;
  std::int32_t point = 0;
};

Mantissa read_mantissa(Cursor& in) {
  Mantissa m;
  bool seen_point = false;
  for (;; ++in.at) {
    const char c = in.peek();
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    if (!is_digit(c)) {
      return m;
    }
    if (c == '0' && m.digits == 0) {
      m.point -= seen_point ? 1 : 0;
      continue;
    }
    // Digits past the 18th are dropped without rounding but still move the point.
    if (m.digits < MAX_DIGITS) {
      m.value = m.value * 10 + digit_value(c);
    }
    ++m.digits;
    m.point += seen_point ? 0 : 1;
  }
}

std::int32_t read_exponent(Cursor& in) {
  const char letter = in.peek();
  if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') {
    return 0;
  }
  ++in.at;
  const bool negative = in.peek() == '-';
  if (negative || in.peek() == '+') {
    ++in.at;
  }
  std::int32_t value = 0;
  for (; is_digit(in.peek()); ++in.at) {
    value = std::min(value * 10 + static_cast<std::int32_t>(digit_value(in.peek())), MAX_EXPONENT);
  }
  return negative ? -value : value;
}

Extended decimal_magnitude(const Mantissa& m, std::int32_t exponent) {
  if (m.digits == 0) {
    return Extended{};
  }
  const std::int32_t magnitude = m.point + exponent;
  if (magnitude >= OUT_OF_RANGE_MAGNITUDE) {
    return OVERFLOW_SUBSTITUTE;
  }
  if (magnitude <= -OUT_OF_RANGE_MAGNITUDE) {
    return Extended{};
  }
  const std::int32_t k = magnitude - std::min(m.digits, MAX_DIGITS);
  const Extended value = make_extended(m.value);
  if (k == 0) {
    return value;
  }
  const Extended power = power_of_ten(static_cast<std::uint32_t>(k > 0 ? k : -k));
  return k > 0 ? multiply(value, power) : divide(value, power);
}

Extended read_decimal(Cursor& in) {
  const bool negative = in.peek() == '-';
  if (negative || in.peek() == '+') {
    ++in.at;
  }
  const Mantissa m = read_mantissa(in);
  Extended result = decimal_magnitude(m, read_exponent(in));
  result.negative = negative;
  return result;
}

// Consumes the base letter after "&"; without one the digits are octal.
std::uint32_t read_base(Cursor& in) {
  std::uint32_t base = 8;
  switch (in.peek()) {
    case 'H':
    case 'h':
      base = 16;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      break;
    case 'B':
    case 'b':
      base = 2;
      break;
    default:
      return base;
  }
  ++in.at;
  return base;
}

// The digits after "&" as a 16-bit two's-complement integer; more than 16 bits give zero.
Extended read_radix(Cursor& in) {
  const std::uint32_t base = read_base(in);
  std::uint32_t value = 0;
  for (; digit_value(in.peek()) < base; ++in.at) {
    value = value * base + digit_value(in.peek());
    if (value > 0xFFFF) {
      return Extended{};
    }
  }
  if (value >= 0x8000) {
    return make_extended(0x10000 - value, 0, true);
  }
  return make_extended(value);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

Extended make_extended(std::uint64_t magnitude, std::int32_t exponent, bool negative) {
  if (magnitude == 0) {
    return Extended{negative, 0, 0};
  }
  const int shift = std::countl_zero(magnitude);
  return Extended{negative, exponent - shift, magnitude << shift};
}

Extended extend_single(Single x) {
  const std::uint32_t bits = x.bits;
  const bool negative = (bits >> 31) != 0;
  const auto biased = static_cast<std::int32_t>((bits >> 23) & 0xFF);
  const std::uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0) {
    return make_extended(fraction, -149, negative);
  }
  return make_extended(fraction | 0x800000, biased - 150, negative);
}

Extended multiply(const Extended& a, const Extended& b) {
  const bool negative = a.negative != b.negative;
  if (a.significand == 0 || b.significand == 0) {
    return Extended{negative, 0, 0};
  }
  return round_wide(negative, multiply_wide(a.significand, b.significand), false,
                    a.exponent + b.exponent);
}

Extended add(const Extended& a, const Extended& b) {
  if (a.significand == 0 || b.significand == 0) {
    const Extended& other = a.significand == 0 ? b : a;
    return other.significand != 0 ? other : Extended{a.negative && b.negative, 0, 0};
  }
  const bool a_larger = larger_magnitude(a, b);
  const Extended& large = a_larger ? a : b;
  const Extended& small = a_larger ? b : a;
  bool sticky = false;
  const Wide part = align(small.significand, std::int64_t{large.exponent} - small.exponent, sticky);
  std::int32_t exponent = large.exponent - 64;
  const Wide sum = large.negative == small.negative
                       ? sum_of_magnitudes(large.significand, part, sticky, exponent)
                       : difference_of_magnitudes(large.significand, part, sticky);
  if (sum.high == 0 && sum.low == 0) {
    return Extended{};
  }
  return round_wide(large.negative, sum, sticky, exponent);
}

Extended parse_number(LineText text) {
  Cursor in{text};
  while (is_blank(in.peek())) {
    ++in.at;
  }
  if (in.peek() == '&') {
    ++in.at;
    return read_radix(in);
  }
  return read_decimal(in);
}

Single store_single(const Extended& value, Location where) {
  const std::uint32_t sign = value.negative ? 0x80000000 : 0;
  if (value.significand == 0) {
    return Single{sign};
  }
  // The value lies in [2^top, 2^(top + 1)).
  const std::int32_t top = value.exponent + 63;
  if (top > 127) {
    raise_error(ERROR_OVERFLOW, where);
  }
  // The unit of the last place kept: 24 significant bits, never finer than the subnormals.
  const std::int32_t unit = std::max(top - 23, -149);
  const std::uint64_t units = round_shift(value.significand, unit - value.exponent);
  // Adding the unit count to the exponent field also carries a rounding into the next
  // binade, and from the subnormals into the normals.
  const std::uint32_t bits =
      (static_cast<std::uint32_t>(unit + 149) << 23) + static_cast<std::uint32_t>(units);
  if (bits >= 0x7F800000) {
    raise_error(ERROR_OVERFLOW, where);
  }
  return Single{sign | bits};
}

}  // namespace quorlith
