// Numbers as the program holds them: every variable is a single-precision real (Single,
// IEEE 754 binary32 bits); intermediate results are extended reals with a 64-bit significand,
// rounded to nearest, ties to even. The extended type is the program's own, so results are
// the same on every host whatever its long double is.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/single.h"
#include "runtime/line_text.h"
#include "runtime/run_time_error.h"

namespace quorlith {

// value = (negative ? -1 : 1) x significand x 2^exponent. Zero has significand 0; any other
// value has the top bit of its significand set.
struct Extended {
  bool negative = false;
  std::int32_t exponent = 0;
  std::uint64_t significand = 0;
};

// The exact value magnitude x 2^exponent, normalised.
Extended make_extended(std::uint64_t magnitude, std::int32_t exponent = 0, bool negative = false);

// The exact value of a finite single.
Extended extend_single(Single x);

// The product and the sum, rounded to nearest, ties to even, to the 64-bit significand. Two
// terms that cancel exactly sum to positive zero.
Extended multiply(const Extended& a, const Extended& b);
Extended add(const Extended& a, const Extended& b);

// The leading number of a text line: blanks skipped, then the decimal form or the radix form
// after "&". Text that does not start with a number gives zero. Raises nothing.
Extended parse_number(LineText text);

// Stores an extended real into a single-precision variable, rounding to nearest, ties to
// even. Raises RunTimeError 6 (overflow), located at `where`, when the rounded magnitude
// exceeds the largest single.
Single store_single(const Extended& value, Location where);

}  // namespace quorlith
