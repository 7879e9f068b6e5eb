#include "kit/report_text.h"

#include <array>

namespace quorlith {
namespace {

constexpr std::size_t TAB_STOP = 8;
constexpr char ESC = 0x1B;
constexpr char TAB = 0x09;
constexpr char BACKSPACE = 0x08;

struct Meaning {
  std::uint32_t number;
  std::string_view words;
};

// Every number the program can raise, with the words its manual page uses for it.
constexpr std::array<Meaning, 22> MEANINGS = {{
    {6, "overflow"},
    {7, "out of memory"},
    {15, "line too long"},
    {27, "out of paper"},
    {51, "internal error"},
    {52, "bad file number"},
    {53, "file not found"},
    {54, "bad file mode"},
    {55, "file already open"},
    {57, "general failure"},
    {61, "disk full"},
    {62, "read past the end"},
    {64, "bad file name"},
    {67, "too many files"},
    {68, "device unavailable"},
    {70, "write-protected or in use"},
    {71, "disk not ready"},
    {72, "device I/O error"},
    {74, "not the same disk"},
    {75, "access denied"},
    {76, "path not found"},
    {242, "memory damaged"},
}};

// The length of the colour code at the start of `rest`, or 0 when none starts there.
std::size_t colour_code_length(std::string_view rest) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (rest.size() >= 3 && rest[0] == '|' && is_digit(rest[1]) && is_digit(rest[2])) {
    return 3;
  }
  if (rest.size() >= 2 && rest[0] == ESC && rest[1] == '[') {
    std::size_t end = 2;
    // Parameters and intermediates run up to the final byte, 0x40 to 0x7E.
    while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7E)) {
      ++end;
    }
    return end < rest.size() ? end + 1 : rest.size();
  }
  return 0;
}

// Control bytes move or ring rather than show; every other byte is one CP437 character.
bool is_shown(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= 0x20 && value != 0x7F;
}

std::string_view error_meaning(std::uint32_t number) {
  for (const Meaning& meaning : MEANINGS) {
    if (meaning.number == number) {
      return meaning.words;
    }
  }
  return "unknown error";
}

}  // namespace

std::string error_phrase(std::uint32_t number) {
  return "error " + std::to_string(number) + " (" + std::string(error_meaning(number)) + ")";
}

std::size_t display_columns(std::string_view line) {
  std::size_t column = 0;
  std::size_t widest = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (const std::size_t code = colour_code_length(line.substr(i)); code > 0) {
      i += code;
      continue;
    }
    const char byte = line[i++];
    if (byte == TAB) {
      column = (column / TAB_STOP + 1) * TAB_STOP;
    } else if (byte == BACKSPACE) {
      column = column > 0 ? column - 1 : 0;
    } else if (is_shown(byte)) {
      ++column;
    }
    widest = column > widest ? column : widest;
  }
  return widest;
}

bool is_utf8_text(std::string_view line) {
  bool multibyte = false;
  std::size_t i = 0;
  while (i < line.size()) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    if (length == 0 || i + length > line.size()) {
      return false;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    multibyte = multibyte || length > 1;
    i += length;
  }
  return multibyte;
}

std::size_t text_columns(std::string_view line) {
  if (!is_utf8_text(line)) {
    return display_columns(line);
  }
  std::string characters;
  for (const char byte : line) {
    // Each character stands as its lead byte alone, which is shown and takes one column.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
      characters += byte;
    }
  }
  return display_columns(characters);
}

// Built by appending, digit by digit: an insert into the string itself draws g++ 12's false
// overlap warning (-Wrestrict) at -O3.
std::string grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string result;
  result.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      result.push_back(',');
    }
    result.push_back(digits[i]);
  }
  return result;
}

}  // namespace quorlith
