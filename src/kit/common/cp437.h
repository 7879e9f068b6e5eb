// Code page 437, the character set of a PC's text screen and so of every caller's terminal:
// which character each byte shows, and how a character is written in UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorlith {

// The character that a PC screen draws for each byte, 0x00 to 0xFF. Below 0x20 and at 0x7F
// these are the glyphs the screen shows when such a byte is printed rather than obeyed (0x01
// a smiling face, 0x7F a house); 0x00 draws an empty cell.
extern const std::array<char32_t, 256> CP437_CHARACTERS;

// The byte from 0x80 to 0xFF that shows `code_point`, or 0 when none of them does.
unsigned char cp437_high_byte(std::uint32_t code_point);

// The UTF-8 bytes of `code_point` (at most U+10FFFF).
std::string utf8_of(std::uint32_t code_point);

}  // namespace quorlith
