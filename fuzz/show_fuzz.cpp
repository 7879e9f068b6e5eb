// Fuzzes the screen a display file is shown as, over arbitrary bytes in pieces of varying
// size. Whatever the file holds, what leaves for the sysop's terminal is UTF-8 text with no
// C1 control, no control byte but line end, return, tab, backspace and bell, and no escape
// sequence but the screen's own: "m", "H", "f", "A" to "D", "J" and "K" (0 to 2), "s" and
// "u", with at most 16 parameters of at most 3 digits, ESC "[2J" and ESC "[H" among them.
// Without escapes no ESC leaves at all. The pieces change nothing of the text.
//
// Input: one control byte, then the file's bytes.
//   0  bits 0-5, the size of every piece (0: the whole file at once); bit 6, no clears;
//      bit 7, no escapes; a width of 80 whenever bit 6 is set
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "kit/show/show_screen.h"

namespace quorlith {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the whitelisted sequence that starts `rest` (ESC first), or 0.
std::size_t screen_sequence(std::string_view rest) {
  if (rest.size() < 3 || rest[1] != '[') {
    return 0;
  }
  std::size_t at = 2;
  std::size_t fields = 1;
  std::size_t digits = 0;
  int first = -1;
  while (at < rest.size() && (is_digit(rest[at]) || rest[at] == ';')) {
    if (rest[at] == ';') {
      ++fields;
      digits = 0;
    } else {
      ++digits;
      if (fields == 1) {
        first = (first < 0 ? 0 : first) * 10 + (rest[at] - '0');
      }
    }
    if (fields > MOST_SEQUENCE_PARAMETERS || digits > MOST_PARAMETER_DIGITS) {
      return 0;
    }
    ++at;
  }
  if (at == rest.size()) {
    return 0;
  }
  const char final_byte = rest[at];
  bool allowed = false;
  switch (final_byte) {
    case 'm':
      allowed = true;
      break;
    case 'H':
    case 'f':
      allowed = fields <= 2;
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      allowed = fields == 1;
      break;
    case 'J':
    case 'K':
      allowed = fields == 1 && first <= 2;
      break;
    case 's':
    case 'u':
      allowed = at == 2;
      break;
    default:
      break;
  }
  return allowed ? at + 1 : 0;
}

// The length of the UTF-8 character that starts `rest`, or 0 when it is malformed or a C1
// control.
std::size_t utf8_character(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t length = lead < 0xC2   ? 0
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                             : lead < 0xF5 ? 4
                                           : 0;
  if (length == 0 || rest.size() < length) {
    return 0;
  }
  std::uint32_t value = lead & (0x7FU >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(rest[k]);
    if ((next & 0xC0U) != 0x80U) {
      return 0;
    }
    value = value << 6 | (next & 0x3FU);
  }
  const bool shortest = value >= (length == 2 ? 0x80U : length == 3 ? 0x800U : 0x10000U);
  return shortest && (value < 0x80 || value >= 0xA0) && value <= 0x10FFFF ? length : 0;
}

void check_output(std::string_view out, bool escapes) {
  std::size_t at = 0;
  while (at < out.size()) {
    const auto byte = static_cast<unsigned char>(out[at]);
    if (byte == 0x1B) {
      FUZZ_CHECK(escapes);
      const std::size_t length = screen_sequence(out.substr(at));
      FUZZ_CHECK(length != 0);
      at += length;
    } else if (byte < 0x20 || byte == 0x7F) {
      FUZZ_CHECK(byte == '\n' || byte == '\r' || byte == '\t' || byte == '\b' || byte == 0x07);
      ++at;
    } else if (byte < 0x80) {
      ++at;
    } else {
      const std::size_t length = utf8_character(out.substr(at));
      FUZZ_CHECK(length != 0);
      at += length;
    }
  }
}

}  // namespace
}  // namespace quorlith

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlith;
  if (size < 1) {
    return 0;
  }
  const std::size_t piece = data[0] & 0x3FU;
  ShowOptions options;
  options.clear = (data[0] & 0x40U) == 0;
  options.width = options.clear ? 0 : 80;
  options.escapes = (data[0] & 0x80U) == 0;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string whole = show_screen(file, options);
  check_output(whole, options.escapes);
  if (piece != 0) {
    std::string pieces;
    ScreenState state = start_screen(options, [&pieces](std::string_view text) { pieces += text; });
    for (std::size_t at = 0; at < file.size(); at += piece) {
      show_bytes(state, file.substr(at, piece));
      FUZZ_CHECK(state.pending.size() < 2 * std::size_t{80} + piece);
    }
    finish_screen(state);
    FUZZ_CHECK(pieces == whole);
  }
  return 0;
}
