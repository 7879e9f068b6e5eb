// What --fix mends in a board file's text, and the copied collections it recognises.
#include "kit/check/check_fix_text.h"

#include <cstdint>

#include "kit/common/cp437_cleaning.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"

namespace quorlith {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char END_OF_TEXT = 0x1A;
constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UNIX_SEPARATOR_LINE = "%";
constexpr std::size_t INDEX_HEADER_SIZE = 24;

// The caller makes sure that four bytes follow `at`. The cast matters where char is signed: a byte
// such as 0x80 would otherwise widen with its high bits set and overwrite the bytes already
// gathered.
std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

std::string mend_text(std::string_view bytes, TextMending& done) {
  // With no 0x1A, find gives npos and the minimum makes the whole input text.
  const std::size_t text_end = std::min(bytes.find(END_OF_TEXT), bytes.size());
  std::string_view text = bytes.substr(0, text_end);
  if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
    done.byte_order_mark = true;
    text.remove_prefix(BYTE_ORDER_MARK.size());
  }
  std::string mended;
  mended.reserve(bytes.size() + bytes.size() / 16);
  std::size_t start = 0;
  // A start equal to the size is still a line, the empty one after a final line end, and the loop
  // leaves through the break.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view line = text.substr(start, end - start);
    // Each line is judged alone, so a file that mixes both encodings has only its UTF-8 lines
    // converted.
    if (is_utf8_text(line)) {
      ++done.utf8_lines;
      mended += cp437_text(line);
    } else {
      mended += line;
    }
    if (end == text.size()) {
      break;
    }
    // An LF met here has no CR before it, since the other branch steps over CR LF as one.
    if (text[end] == LF) {
      ++done.line_feeds;
      mended += LINE_END;
      start = end + 1;
    } else {
      // A lone CR stays as it is, even one right before the 0x1A.
      const bool pair = end + 1 < text.size() && text[end + 1] == LF;
      mended += pair ? LINE_END : std::string_view(&CR, 1);
      start = end + (pair ? 2 : 1);
    }
  }
  mended += bytes.substr(text_end);
  return mended;
}

bool is_unix_collection(std::string_view bytes) {
  bool unix_separator = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = std::min(bytes.find(LF, start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
    // "%" counts the same before CR LF as before LF.
    if (!line.empty() && line.back() == CR) {
      line.remove_suffix(1);
    }
    if (is_separator(line)) {
      return false;
    }
    unix_separator = unix_separator || line == UNIX_SEPARATOR_LINE;
    start = end + 1;
  }
  return unix_separator;
}

bool is_collection_index(std::string_view bytes) {
  if (bytes.size() < INDEX_HEADER_SIZE) {
    return false;
  }
  const std::uint32_t version = big_endian_word(bytes, 0);
  // Widened before adding, so a count of 0xFFFFFFFF cannot wrap to 0. Ten entries call for 11
  // offsets: 44 or 88 bytes after the header.
  const std::uint64_t offsets = std::uint64_t{big_endian_word(bytes, 4)} + 1;
  const std::uint64_t after_header = bytes.size() - INDEX_HEADER_SIZE;
  // The offsets are 32 bits wide, or 64 where the tools were built so.
  return (version == 1 || version == 2) &&
         (after_header == offsets * 4 || after_header == offsets * 8);
}

}  // namespace quorlith
