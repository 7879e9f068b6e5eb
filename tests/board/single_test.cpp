#include "board/single.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace quorlith {
namespace {

// The bit patterns where integer compares could part from the floating-point unit's: both
// zeros, the subnormals' edges, the largest single, the infinities and NaNs of both signs,
// and the whole numbers around 2^24.
std::vector<std::uint32_t> edge_bits() {
  std::vector<std::uint32_t> bits;
  for (const std::uint32_t magnitude :
       {0x00000000U, 0x00000001U, 0x007FFFFFU, 0x00800000U, 0x3F800000U, 0x3FC00000U, 0x40000000U,
        0x4B7FFFFFU, 0x4B800000U, 0x4B800001U, 0x7F7FFFFFU, 0x7F800000U, 0x7F800001U, 0x7FC00000U,
        0x7FFFFFFFU}) {
    bits.push_back(magnitude);
    bits.push_back(magnitude | SINGLE_SIGN_BIT);
  }
  return bits;
}

// Random patterns, half of them small whole numbers and their neighbours, where the program's
// numbers live.
std::vector<std::uint32_t> random_bits(std::size_t count) {
  std::mt19937 random(20270101);
  std::vector<std::uint32_t> bits = edge_bits();
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      bits.push_back(static_cast<std::uint32_t>(random()));
    } else {
      const auto whole = static_cast<float>(random() % 40) - 8.0F;
      bits.push_back(std::bit_cast<std::uint32_t>(whole) +
                     static_cast<std::uint32_t>(random() % 3) - 1);
    }
  }
  return bits;
}

TEST(Single, ComparesAsTheFloatingPointUnitDoes) {
  const std::vector<std::uint32_t> all = random_bits(3000);
  for (const std::uint32_t a : all) {
    for (std::size_t j = 0; j < all.size(); j += 7) {
      const std::uint32_t b = all[j];
      const float fa = std::bit_cast<float>(a);
      const float fb = std::bit_cast<float>(b);
      ASSERT_EQ(singles_equal(Single{a}, Single{b}), fa == fb) << std::hex << a << " " << b;
      ASSERT_EQ(single_less(Single{a}, Single{b}), fa < fb) << std::hex << a << " " << b;
    }
  }
}

TEST(Single, WholeNumbersConvertExactly) {
  for (std::int32_t n = -70000; n <= 70000; ++n) {
    ASSERT_EQ(single_of_whole(n).bits, std::bit_cast<std::uint32_t>(static_cast<float>(n))) << n;
  }
  for (const std::int32_t n : {16777215, 16777216, -16777216, 8388609}) {
    EXPECT_EQ(single_of_whole(n).bits, std::bit_cast<std::uint32_t>(static_cast<float>(n))) << n;
  }
}

// The test that the scan's entry numbers went through as floats: a whole number from 0 to
// 2^24, negative zero counted as zero.
TEST(Single, WholeCountsAreThoseTheFloatTestAccepts) {
  for (const std::uint32_t bits : random_bits(200000)) {
    const float x = std::bit_cast<float>(bits);
    const bool accepted = x >= 0.0F && x <= 16777216.0F && x == std::floor(x);
    std::uint32_t value = 12345;
    ASSERT_EQ(whole_count_of(Single{bits}, value), accepted) << std::hex << bits;
    if (accepted) {
      ASSERT_EQ(static_cast<float>(value), x) << std::hex << bits;
    }
  }
}

}  // namespace
}  // namespace quorlith
