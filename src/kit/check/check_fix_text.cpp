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

std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

void TextMender::drop_byte_order_mark() {
  first_line_ = false;
  if (std::string_view(line_).substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
    done_.byte_order_mark = true;
    line_.erase(0, BYTE_ORDER_MARK.size());
  }
}

void TextMender::add_to_line(std::string_view part) {
  if (long_line_) {
    out_ += part;
    return;
  }
  line_ += part;
  if (line_.size() > MOST_MENDED_LINE) {
    if (first_line_) {
      drop_byte_order_mark();
    }
    out_ += line_;
    line_.clear();
    long_line_ = true;
  }
}

void TextMender::end_line() {
  if (first_line_) {
    drop_byte_order_mark();
  }
  if (!long_line_ && is_utf8_text(line_)) {
    ++done_.utf8_lines;
    out_ += cp437_text(line_);
  } else {
    out_ += line_;
  }
  line_.clear();
  long_line_ = false;
}

void TextMender::take(std::string_view piece) {
  while (!piece.empty()) {
    if (ended_) {
      out_ += piece;
      return;
    }
    if (pending_cr_) {
      pending_cr_ = false;
      const bool pair = piece[0] == LF;
      out_ += pair ? LINE_END : std::string_view(&CR, 1);
      piece.remove_prefix(pair ? 1 : 0);
      continue;
    }
    const std::size_t end = piece.find_first_of("\r\n\x1A");
    if (end == std::string_view::npos) {
      add_to_line(piece);
      return;
    }
    add_to_line(piece.substr(0, end));
    end_line();
    const char ending = piece[end];
    piece.remove_prefix(end + 1);
    if (ending == LF) {
      ++done_.line_feeds;
      out_ += LINE_END;
    } else if (ending == CR) {
      pending_cr_ = true;
    } else {
      ended_ = true;
      out_ += END_OF_TEXT;
    }
  }
}

void TextMender::finish() {
  if (pending_cr_) {
    pending_cr_ = false;
    out_ += CR;
    end_line();  // the empty line after a CR at the very end
  } else if (!ended_) {
    end_line();
  }
}

std::string mend_text(std::string_view bytes, TextMending& done) {
  std::string mended;
  mended.reserve(bytes.size() + bytes.size() / 16);
  TextMender mender(mended);
  mender.take(bytes);
  mender.finish();
  done = mender.done();
  return mended;
}

bool is_unix_collection(std::string_view bytes) {
  bool unix_separator = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = std::min(bytes.find(LF, start), bytes.size());
    std::string_view line = bytes.substr(start, end - start);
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
  return is_collection_index(bytes.substr(0, INDEX_HEADER_SIZE), bytes.size());
}

bool is_collection_index(std::string_view header, std::uint64_t size) {
  if (header.size() < INDEX_HEADER_SIZE || size < INDEX_HEADER_SIZE) {
    return false;
  }
  const std::uint32_t version = big_endian_word(header, 0);
  const std::uint64_t offsets = std::uint64_t{big_endian_word(header, 4)} + 1;
  const std::uint64_t after_header = size - INDEX_HEADER_SIZE;
  // The offsets are 32 bits wide, or 64 where the tools were built so.
  return (version == 1 || version == 2) &&
         (after_header == offsets * 4 || after_header == offsets * 8);
}

}  // namespace quorlith
