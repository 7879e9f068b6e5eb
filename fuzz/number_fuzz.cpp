// Fuzzes the number conversion of a text line and its store into a single: parse_number must
// raise nothing, the store raises only the overflow error, and the stored value agrees with
// an independent reading of the same text. The reference scans the text by the number rules
// itself and takes the value of its digits from the C library's correctly rounded strtold,
// so it shares no arithmetic with the program.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"

namespace quorlith {
namespace {

constexpr std::uint32_t OVERFLOW_ERROR = 6;
constexpr std::int64_t OUT_OF_RANGE_MAGNITUDE = 4933;
constexpr std::int64_t MAX_EXPONENT = 9999;
constexpr float OVERFLOW_SUBSTITUTE = 1.70141183e38F;  // 2^127
// The largest single is 3.40282347e38 and values from 3.40282357e38 round beyond it; between
// the two bounds below the program's 64-bit intermediate may round either way.
constexpr long double SURELY_IN_RANGE = 3.4028235e38L;
constexpr long double SURELY_OVERFLOWS = 3.4028237e38L;

// What the text's leading number must store as.
struct Expected {
  enum Kind { exact, near, overflow, either } kind = exact;
  float value = 0.0F;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int digit_value(char c) {
  if (is_digit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return 99;
}

char at(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

// The radix form after "&": the 16-bit value as a signed two's-complement integer.
Expected radix_form(std::string_view text, std::size_t i) {
  int base = 8;
  switch (at(text, i)) {
    case 'H':
    case 'h':
      base = 16;
      ++i;
      break;
    case 'O':
    case 'o':
    case 'Q':
    case 'q':
      ++i;
      break;
    case 'B':
    case 'b':
      base = 2;
      ++i;
      break;
    default:
      break;
  }
  long value = 0;
  for (; i < text.size() && digit_value(text[i]) < base; ++i) {
    value = value * base + digit_value(text[i]);
    if (value > 65535) {
      return Expected{};
    }
  }
  return Expected{Expected::exact, static_cast<float>(value > 32767 ? value - 65536 : value)};
}

// The stored value of 0.d1d2d3... x 10^magnitude, from the correctly rounded long double.
Expected decimal_value(bool negative, const std::string& digits, std::int64_t magnitude) {
  if (magnitude >= OUT_OF_RANGE_MAGNITUDE) {
    return Expected{Expected::exact, negative ? -OVERFLOW_SUBSTITUTE : OVERFLOW_SUBSTITUTE};
  }
  if (magnitude <= -OUT_OF_RANGE_MAGNITUDE) {
    return Expected{};
  }
  const std::string text = "0." + digits + "e" + std::to_string(magnitude);
  long double value = std::strtold(text.c_str(), nullptr);
  if (value >= SURELY_OVERFLOWS) {
    return Expected{Expected::overflow};
  }
  if (value > SURELY_IN_RANGE) {
    return Expected{Expected::either};
  }
  value = negative ? -value : value;
  return Expected{Expected::near, static_cast<float>(value)};
}

Expected expected_value(std::string_view text) {
  std::size_t i = 0;
  while (at(text, i) == ' ' || at(text, i) == '\t' || at(text, i) == '\n') {
    ++i;
  }
  if (at(text, i) == '&') {
    return radix_form(text, i + 1);
  }
  bool negative = false;
  if (at(text, i) == '+' || at(text, i) == '-') {
    negative = at(text, i) == '-';
    ++i;
  }
  std::string digits;  // the significant digits, every one of them
  bool point = false;
  std::int64_t before_point = 0;
  std::int64_t zeros_after_point = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (!is_digit(c)) {
      break;
    } else if (c == '0' && digits.empty()) {
      zeros_after_point += point ? 1 : 0;
    } else {
      digits.push_back(c);
      before_point += point ? 0 : 1;
    }
  }
  if (digits.empty()) {
    return Expected{};
  }
  std::int64_t exponent = 0;
  const char letter = at(text, i);
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    ++i;
    bool negative_exponent = false;
    if (at(text, i) == '+' || at(text, i) == '-') {
      negative_exponent = at(text, i) == '-';
      ++i;
    }
    for (; i < text.size() && is_digit(text[i]); ++i) {
      exponent = std::min(exponent * 10 + (text[i] - '0'), MAX_EXPONENT);
    }
    exponent = negative_exponent ? -exponent : exponent;
  }
  return decimal_value(negative, digits, before_point - zeros_after_point + exponent);
}

bool within_one_step(float actual, float expected) {
  return actual == expected || actual == std::nextafter(expected, HUGE_VALF) ||
         actual == std::nextafter(expected, -HUGE_VALF);
}

}  // namespace
}  // namespace quorlith

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlith;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Extended parsed;
  try {
    parsed = parse_number(text);
  } catch (...) {
    FUZZ_FAIL("parse_number raises nothing");
  }
  // A value other than zero is normalised: the top bit of its significand is set.
  FUZZ_CHECK(parsed.significand == 0 || (parsed.significand >> 63) == 1);

  constexpr Location STORE{126};
  bool overflowed = false;
  float stored = 0.0F;
  try {
    stored = host_float(store_single(parsed, STORE));
  } catch (const RunTimeError& error) {
    FUZZ_CHECK(error.number == OVERFLOW_ERROR);
    FUZZ_CHECK(error.location == STORE.number);
    overflowed = true;
  }
  FUZZ_CHECK(overflowed || std::isfinite(stored));

  const Expected expected = expected_value(text);
  switch (expected.kind) {
    case Expected::exact:
      FUZZ_CHECK(!overflowed && stored == expected.value);
      break;
    case Expected::near:
      FUZZ_CHECK(!overflowed && within_one_step(stored, expected.value));
      break;
    case Expected::overflow:
      FUZZ_CHECK(overflowed);
      break;
    case Expected::either:
      break;
  }
  return 0;
}
