#include "runtime/number.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/run_time_error.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

std::uint32_t bits_of(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
std::uint32_t bits_of(Single x) {
  return x.bits;
}
float single(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

std::string describe(const Extended& x) {
  return std::string(x.negative ? "-" : "+") + std::to_string(x.significand) + " x 2^" +
         std::to_string(x.exponent);
}

// Exact unsigned integers as little-endian 32-bit limbs, without leading zero limbs: the
// arithmetic that the rounded extended results are checked against.
using Big = std::vector<std::uint32_t>;

Big big(std::uint64_t value) {
  Big result;
  for (; value != 0; value >>= 32) {
    result.push_back(static_cast<std::uint32_t>(value));
  }
  return result;
}

void trim(Big& x) {
  while (!x.empty() && x.back() == 0) {
    x.pop_back();
  }
}

Big times(const Big& a, const Big& b) {
  Big result(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::uint64_t sum = std::uint64_t{a[i]} * b[j] + result[i + j] + carry;
      result[i + j] = static_cast<std::uint32_t>(sum);
      carry = sum >> 32;
    }
    result[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(result);
  return result;
}

Big power_of_ten(int n) {
  Big result = big(1);
  for (int i = 0; i < n; ++i) {
    result = times(result, big(10));
  }
  return result;
}

int bit_length(const Big& x) {
  return x.empty() ? 0 : static_cast<int>(32 * (x.size() - 1) + std::bit_width(x.back()));
}

bool bit_at(const Big& x, int i) {
  return i >= 0 && i < bit_length(x) &&
         ((x[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1) != 0;
}

bool any_bit_below(const Big& x, int i) {
  for (int j = 0; j < i; ++j) {
    if (bit_at(x, j)) {
      return true;
    }
  }
  return false;
}

Big shifted_left(const Big& x, int bits) {
  Big result(static_cast<std::size_t>(bits / 32), 0);
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : x) {
    const int shift = bits % 32;
    result.push_back(shift == 0 ? limb : (limb << shift) | carry);
    carry = shift == 0 ? 0 : limb >> (32 - shift);
  }
  result.push_back(carry);
  trim(result);
  return result;
}

bool less(const Big& a, const Big& b) {
  if (a.size() != b.size()) {
    return a.size() < b.size();
  }
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) {
      return a[i] < b[i];
    }
  }
  return false;
}

// a - b for a >= b.
Big minus(const Big& a, const Big& b) {
  Big result = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    std::int64_t digit = std::int64_t{result[i]} - borrow - (i < b.size() ? b[i] : 0);
    borrow = digit < 0 ? 1 : 0;
    result[i] = static_cast<std::uint32_t>(digit + (borrow << 32));
  }
  trim(result);
  return result;
}

void set_lowest_bit(Big& x) {
  if (x.empty()) {
    x.push_back(1);
  } else {
    x[0] |= 1;
  }
}

struct Quotient {
  Big value;
  bool inexact = false;
};

Quotient divided(const Big& a, const Big& b) {
  Big quotient;
  Big remainder;
  for (int i = bit_length(a) - 1; i >= 0; --i) {
    remainder = shifted_left(remainder, 1);
    if (bit_at(a, i)) {
      set_lowest_bit(remainder);
    }
    quotient = shifted_left(quotient, 1);
    if (!less(remainder, b)) {
      remainder = minus(remainder, b);
      set_lowest_bit(quotient);
    }
  }
  return Quotient{quotient, !remainder.empty()};
}

// x x 2^exponent, plus a nonzero part of a unit when inexact, rounded to nearest, ties to
// even, to a 64-bit significand.
Extended rounded(const Big& x, int exponent, bool inexact = false) {
  const int length = bit_length(x);
  std::uint64_t significand = 0;
  for (int i = 1; i <= 64; ++i) {
    significand = (significand << 1) | (bit_at(x, length - i) ? 1 : 0);
  }
  const bool sticky = inexact || any_bit_below(x, length - 65);
  Extended result{false, exponent + length - 64, significand};
  if (bit_at(x, length - 65) && (sticky || (significand & 1) != 0)) {
    if (++result.significand == 0) {
      result.significand = std::uint64_t{1} << 63;
      ++result.exponent;
    }
  }
  return result;
}

Extended rounded_product(const Extended& a, const Extended& b) {
  return rounded(times(big(a.significand), big(b.significand)), a.exponent + b.exponent);
}

// m / x with enough quotient bits below the significand for the round and sticky bits.
Extended rounded_quotient(std::uint64_t m, const Extended& x) {
  const Quotient q = divided(shifted_left(big(m), 130), big(x.significand));
  return rounded(q.value, -130 - x.exponent, q.inexact);
}

Extended exact_power_rounded(int n) {
  return rounded(power_of_ten(n), 0);
}

// The value of M x 10^k as the chain of roundings defines it: the exact 10^(|k| mod 8), one
// rounded product per correctly rounded 10^(8 x 2^i), then one rounded product or quotient.
Extended reference_value(std::uint64_t m, int k) {
  const int n = k < 0 ? -k : k;
  Extended power = exact_power_rounded(n % 8);
  for (int bit = 0; bit < 10; ++bit) {
    if ((((n / 8) >> bit) & 1) != 0) {
      power = rounded_product(power, exact_power_rounded(8 << bit));
    }
  }
  return k >= 0 ? rounded_product(rounded(big(m), 0), power) : rounded_quotient(m, power);
}

TEST(PowerOfTen, TableEntriesAreTheCorrectlyRoundedPowers) {
  for (int bit = 0; bit < 10; ++bit) {
    const int n = 8 << bit;
    // A mantissa of 1 makes the product with the table entry exact.
    EXPECT_EQ(describe(parse_number("1e" + std::to_string(n))), describe(exact_power_rounded(n)))
        << "10^" << n;
  }
}

struct ExtendedCase {
  const char* text;
  std::uint64_t m;  // the first 18 significant digits
  int k;            // the power of ten that M is scaled by
};

TEST(ParseNumber, ScalesByTheRoundedPowerChain) {
  const std::vector<ExtendedCase> cases = {
      {"1e4095", 1, 4095},
      {"123456789012345678e300", 123456789012345678, 300},
      {"9.87654321e-200", 987654321, -208},
      {"0.1", 1, -1},
      {"3.14159265358979323846", 314159265358979323, -17},
      {"1e27", 1, 27},
      {"1e-4932", 1, -4932},
      {".1e-4932", 1, -4933},
      {"12345678901234567890e-4950", 123456789012345678, -4948},
      {"-7.5e-3000", 75, -3001},
  };
  for (const ExtendedCase& c : cases) {
    Extended expected = reference_value(c.m, c.k);
    expected.negative = c.text[0] == '-';
    EXPECT_EQ(describe(parse_number(c.text)), describe(expected)) << c.text;
  }
}

TEST(ParseNumber, DecimalMagnitudeLimits) {
  EXPECT_NE(parse_number(".1e-4932").significand, 0u);
  EXPECT_EQ(parse_number(".1e-4933").significand, 0u);
  EXPECT_EQ(describe(parse_number("99e4931")), describe(make_extended(1, 127)));
  EXPECT_NE(describe(parse_number("9e4931")), describe(make_extended(1, 127)));
}

struct StoredCase {
  std::string text;
  float expected;
};

TEST(ParseNumber, StoredSingles) {
  const std::vector<StoredCase> cases = {
      {"", 0.0f},
      {"   ", 0.0f},
      {"\t3", 3.0f},
      {"\n3", 3.0f},
      {"\r3", 0.0f},
      {"  42  ", 42.0f},
      {"+5", 5.0f},
      {"-5", -5.0f},
      // A leading minus negates whatever follows, so a failed scan gives negative zero.
      {"--5", -0.0f},
      {"+-5", 0.0f},
      {"- 5", -0.0f},
      {"-0", -0.0f},
      {"1 2", 1.0f},
      {"12abc", 12.0f},
      {"7*", 7.0f},
      {"1,5", 1.0f},
      {"abc", 0.0f},
      {"*", 0.0f},
      {"$12", 0.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {".", 0.0f},
      {"1.2.3", single(0x3F99999A)},  // 1.20000005
      {"000123", 123.0f},
      // Zeros after the point that lead the digits do not use up the 18 kept digits.
      {"0.000000000000000000001234567890123456789", single(0x1CBA9008)},
      {"0.005", single(0x3BA3D70A)},
      {"1e3", 1000.0f},
      {"1E3", 1000.0f},
      {"1d3", 1000.0f},
      {"1D3", 1000.0f},
      {"1e", 1.0f},
      {"1e+", 1.0f},
      {"1e-", 1.0f},
      {"1ex", 1.0f},
      {"1e3e4", 1000.0f},
      {"2.5e-1", 0.25f},
      {"6.0000001", 6.0f},
      {"6.0000003", single(0x40C00001)},            // 6.00000048
      {"1234567890123456789", single(0x5D891088)},  // 1.23456794E+18
      {"3.4e38", single(0x7F7FC99E)},               // 3.39999995E+38
      // The digits past the 18th are dropped, which keeps this just below the rounding
      // boundary to infinity.
      {"3.4028235677973366163e38", single(0x7F7FFFFF)},
      {"1e5000", single(0x7F000000)},  // 1.70141183E+38
      {"-1e5000", single(0xFF000000)},
      {"1e4932", single(0x7F000000)},
      // The exponent saturates at 9999 rather than keeping its first four digits.
      {"." + std::string(5000, '0') + "1e12345", single(0x7F000000)},
      {"1e99999999999999999999", single(0x7F000000)},
      {"1e-50", 0.0f},
      {"1e-5000", 0.0f},
      {"-1e-5000", -0.0f},
      {"1e-4096", 0.0f},
      {"1e-40", single(0x000116C2)},
      {"1e-45", single(0x00000001)},
      {"-1e-45", single(0x80000001)},
      {"7e-46", 0.0f},
      {"7.1e-46", single(0x00000001)},
      {"1.17549435e-38", single(0x00800000)},
      {"&H1F", 31.0f},
      {"&h1f", 31.0f},
      {"&HFFFF", -1.0f},
      {"&H8000", -32768.0f},
      {"&H7FFF", 32767.0f},
      {"&H10000", 0.0f},
      {"&O17", 15.0f},
      {"&Q17", 15.0f},
      {"&17", 15.0f},
      {"&o18", 1.0f},
      {"&B101", 5.0f},
      {"&b1012", 5.0f},
      {"&9", 0.0f},
      {"&", 0.0f},
      {"&H", 0.0f},
      {"&H 1", 0.0f},
      {"&H1G", 1.0f},
      {"-&H10", -0.0f},
      {" &H10", 16.0f},
  };
  for (const StoredCase& c : cases) {
    EXPECT_EQ(bits_of(store_single(parse_number(c.text), TEST_HERE)), bits_of(c.expected))
        << '"' << c.text.substr(0, 40) << '"';
  }
}

TEST(StoreSingle, OverflowRaisesErrorSixAtTheStore) {
  for (const char* text :
       {"1e39", "-1e39", "3.5e38", "3.40282356779733662e38", "1e4095", "1e4096", "1e4931"}) {
    constexpr Location STORE{417};
    try {
      store_single(parse_number(text), STORE);
      ADD_FAILURE() << text << " was stored";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 6u) << text;
      EXPECT_EQ(error.location, STORE.number) << text;
    }
  }
}

TEST(StoreSingle, RoundsToNearestEvenAcrossBinadesAndSubnormals) {
  struct Case {
    Extended value;
    std::uint32_t bits;
  };
  const std::vector<Case> cases = {
      {make_extended(0x1000001, 0), 0x4B800000},    // tie, even below
      {make_extended(0x1000003, 0), 0x4B800002},    // tie, even above
      {make_extended(0x2000003, -1), 0x4B800001},   // just above a tie, rounds up
      {make_extended(0x1FFFFFF, 0), 0x4C000000},    // carries into the next binade
      {make_extended(0xFFFFFF, -150), 0x00800000},  // tie above the largest subnormal
      {make_extended(1, -150), 0x00000000},         // half the least subnormal, even
      {make_extended(3, -150), 0x00000002},         // 1.5 least subnormals
      {make_extended(1, -1000, true), 0x80000000},  // far below: negative zero
      {make_extended(0xFFFFFF, 104), 0x7F7FFFFF},   // the largest single
      {make_extended(0x3FFFFFD, 102), 0x7F7FFFFF},  // just below the rounding to infinity
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bits_of(store_single(c.value, TEST_HERE)), c.bits) << describe(c.value);
  }
  // The tie between the largest single and 2^128 goes to the even one, out of range.
  EXPECT_THROW(store_single(make_extended(0x1FFFFFF, 103), TEST_HERE), RunTimeError);
}

TEST(ExtendSingle, StoreGivesBackTheSameBits) {
  for (const std::uint32_t bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x007FFFFFu, 0x00800000u,
                                   0x3F800000u, 0xC0490FDBu, 0x7F7FFFFFu}) {
    EXPECT_EQ(bits_of(store_single(extend_single(Single{bits}), TEST_HERE)), bits)
        << std::hex << bits;
  }
}

TEST(Add, RoundsTheExactSum) {
  struct Case {
    Extended a;
    Extended b;
    Extended sum;
  };
  const Extended one = make_extended(1);
  const std::vector<Case> cases = {
      {make_extended(~std::uint64_t{0}), one, make_extended(1, 64)},
      {make_extended(5, 0, true), make_extended(5), Extended{}},
      {make_extended(2, 0, true), one, make_extended(1, 0, true)},
      {one, make_extended(1, -64), one},  // tie, stays even
      {make_extended(0x8000000000000001, -63), make_extended(1, -64),
       make_extended(0x8000000000000002, -63)},  // tie, rounds to even above
      {one, make_extended(1, -200, true), one},
      {make_extended(1, 64), make_extended(1, 0, true), make_extended(~std::uint64_t{0})},
      {make_extended(1, 64), make_extended(3, -200, true), make_extended(1, 64)},
      {one, make_extended(~std::uint64_t{0}, -64, true), make_extended(1, -64)},
      // 1 - 2^-65 - 2^-128 lies just below the tie between 1 - 2^-64 and 1.
      {one, make_extended(0x8000000000000001, -128, true), make_extended(~std::uint64_t{0}, -64)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(add(c.a, c.b)), describe(c.sum)) << describe(c.a) << " + " << describe(c.b);
    EXPECT_EQ(describe(add(c.b, c.a)), describe(c.sum)) << describe(c.b) << " + " << describe(c.a);
  }
}

}  // namespace
}  // namespace quorlith
