// Text from a Unix machine made fit for a caller's CP437 screen: UTF-8 becomes CP437, a
// terminal's overstrikes and tabs are laid out as it would show them, and what it would obey
// rather than show is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quorlith {

struct CleanedLine {
  std::string text;  // CP437 bytes, with no trailing blank
  // Characters that CP437 lacks, by code point, with how often each was met.
  std::map<std::uint32_t, std::size_t> without_cp437;
  std::size_t not_utf8 = 0;       // bytes that are no UTF-8, each written as "?"
  std::size_t control_bytes = 0;  // control bytes other than tab and backspace, left out
};

// Cleans one line, given without its line end. A character CP437 has becomes its byte; a
// typographic one it lacks, its near ASCII form ("'" for a curly quote, "..." for an
// ellipsis); any other, "?". Backspace overstrikes are resolved to the character that stays
// visible, tabs are expanded to 8-column stops, and a byte order mark is dropped.
CleanedLine clean_line(std::string_view text);
// The same into `cleaned`, whose text keeps its room: an import cleans every line of a
// collection, and a line's room made anew each time was much of a small import's work.
void clean_line(std::string_view text, CleanedLine& cleaned);

// What `code_point` is written as: its CP437 byte, its near ASCII form, or "?".
std::string cp437_form(std::uint32_t code_point);

// `text` with each UTF-8 character written in its cp437_form and a byte order mark dropped;
// every other byte, control bytes and bytes that are no UTF-8 included, stays as it is, so
// colour codes and layout are kept.
std::string cp437_text(std::string_view text);

}  // namespace quorlith
