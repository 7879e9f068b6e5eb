// Each line is decoded from UTF-8 and laid out on a row of character cells the way a
// terminal would print it: a tab moves the cursor to the next stop, a backspace moves it
// back, and a character printed over another keeps whichever shows ink. The row's cells are
// the cleaned line.
#include "kit/common/cp437_cleaning.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "kit/common/cp437.h"

namespace quorlith {
namespace {

constexpr std::size_t TAB_STOP = 8;
constexpr std::uint32_t NOT_UTF8 = 0xFFFFFFFF;
constexpr std::uint32_t BYTE_ORDER_MARK = 0xFEFF;

// Typographic characters that CP437 lacks, written as the ASCII a typewriter would use.
struct NearForm {
  std::uint32_t code_point;
  std::string_view ascii;
};
constexpr std::array<NearForm, 16> NEAR_FORMS = {{
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2026, "..."},
}};

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the character at `at` and moves past it. A byte that starts no well-formed sequence
// (overlong forms and surrogates included), or a sequence cut short, gives NOT_UTF8.
std::uint32_t next_character(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  std::uint32_t value = lead;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else if (lead >= 0x80) {
    ++at;
    return NOT_UTF8;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    if (!is_continuation(byte) || (i == 1 && (byte < low || byte > high))) {
      at += i;  // a cut-short sequence is one bad character, not one per byte
      return NOT_UTF8;
    }
    value = (value << 6) | (byte & 0x3Fu);
  }
  at += length;
  return value;
}

// Prints `c` at the cursor. Over a character already there, an underscore is an underline
// and leaves that character, blank included; a blank leaves any other character. Anything
// else replaces what was there.
void print_cell(std::string& cells, std::size_t& cursor, char c) {
  if (cursor < cells.size()) {
    char& old = cells[cursor];
    if (c == ' ') {
      old = old == '_' ? ' ' : old;
    } else if (c != '_') {
      old = c;
    }
  } else {
    if (cursor > cells.size()) {
      cells.append(cursor - cells.size(), ' ');
    }
    cells.push_back(c);
  }
  ++cursor;
}

bool is_printable_ascii(char c) {
  return c >= 0x20 && c < 0x7F;
}

// The end of the run of printable ASCII that starts at `at`: eight bytes at a time while all
// eight are printable (none has its top bit, and adding 0x60 sets it in each while adding 1
// sets it in none; neither sum carries between bytes), then byte by byte.
std::size_t printable_run_end(std::string_view text, std::size_t at) {
  constexpr std::uint64_t EACH = 0x0101010101010101;
  constexpr std::uint64_t TOP_BITS = EACH * 0x80;
  while (text.size() - at >= sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    if ((word & TOP_BITS) != 0 || ((word + EACH * 0x60) & TOP_BITS) != TOP_BITS ||
        ((word + EACH) & TOP_BITS) != 0) {
      break;
    }
    at += sizeof word;
  }
  while (at < text.size() && is_printable_ascii(text[at])) {
    ++at;
  }
  return at;
}

}  // namespace

std::string cp437_form(std::uint32_t code_point) {
  if (code_point < 0x80) {
    return std::string(1, static_cast<char>(code_point));
  }
  if (const unsigned char byte = cp437_high_byte(code_point); byte != 0) {
    return std::string(1, static_cast<char>(byte));
  }
  for (const NearForm& near : NEAR_FORMS) {
    if (near.code_point == code_point) {
      return std::string(near.ascii);
    }
  }
  return "?";
}

std::string cp437_text(std::string_view text) {
  std::string written;
  written.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const std::uint32_t c = next_character(text, at);
    if (c == NOT_UTF8) {
      written.append(text.substr(start, at - start));
    } else if (c != BYTE_ORDER_MARK) {
      written += cp437_form(c);
    }
  }
  return written;
}

CleanedLine clean_line(std::string_view text) {
  CleanedLine cleaned;
  clean_line(text, cleaned);
  return cleaned;
}

void clean_line(std::string_view text, CleanedLine& cleaned) {
  cleaned.without_cp437.clear();
  cleaned.not_utf8 = 0;
  cleaned.control_bytes = 0;
  std::string& cells = cleaned.text;
  cells.clear();
  cells.reserve(text.size());
  std::size_t cursor = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Nearly every byte of a collection is printable ASCII, which is its own CP437 form: a
    // run of them printed at or past the end of the row (after a tab) is appended whole.
    const std::size_t run_end = printable_run_end(text, at);
    if (run_end > at) {
      if (cursor >= cells.size()) {
        cells.append(cursor - cells.size(), ' ');
        cells.append(text.substr(at, run_end - at));
        cursor += run_end - at;
      } else {
        for (; at < run_end; ++at) {
          print_cell(cells, cursor, text[at]);
        }
      }
      at = run_end;
      continue;
    }
    const std::uint32_t c = next_character(text, at);
    if (c == '\t') {
      cursor = (cursor / TAB_STOP + 1) * TAB_STOP;
    } else if (c == '\b') {
      cursor = cursor > 0 ? cursor - 1 : 0;
    } else if (c < 0x20 || c == 0x7F) {
      ++cleaned.control_bytes;
    } else if (c == NOT_UTF8) {
      ++cleaned.not_utf8;
      print_cell(cells, cursor, '?');
    } else if (c != BYTE_ORDER_MARK) {
      const std::string form = cp437_form(c);
      // A character of CP437 becomes one byte from 0x80 up; any ASCII form is a stand-in.
      if (c >= 0x80 && static_cast<unsigned char>(form[0]) < 0x80) {
        ++cleaned.without_cp437[c];
      }
      for (const char cell : form) {
        print_cell(cells, cursor, cell);
      }
    }
  }
  const auto last = cells.find_last_not_of(' ');
  cells.resize(last == std::string::npos ? 0 : last + 1);
}

}  // namespace quorlith
