// What --fix mends in a board file's text, and the copied collections it recognises.
#include "kit/check/check_fix_text.h"

#include <cstdint>

#include "board/text_format.h"
#include "kit/common/cp437_cleaning.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"

namespace quorlith {
namespace {

// The bytes that end a line being read: a CR, an LF alone, and the 0x1A that ends the text.
constexpr char LINE_ENDING_BYTES[] = {CR, LF, END_OF_TEXT};
// The array has no terminating null, so the view must be given its size.
constexpr std::string_view LINE_ENDINGS{LINE_ENDING_BYTES, sizeof LINE_ENDING_BYTES};
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

// Runs once, before any byte of the first line leaves line_, so that the mark is gone when the
// line is tested for UTF-8.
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
  // Past the limit the start held so far goes out unconverted, and later parts bypass line_ until
  // end_line resets the flag.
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
  // A long line has already gone out and left line_ empty, so for it the append below adds
  // nothing.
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
    // The line before the CR is already written; only the CR waits, since its LF may open the next
    // piece: "a" CR, then LF "b", gives one CR LF and counts no line feed, while CR "b" keeps its
    // lone CR.
    if (pending_cr_) {
      pending_cr_ = false;
      const bool pair = piece[0] == LF;
      out_ += pair ? LINE_END : std::string_view(&CR, 1);
      piece.remove_prefix(pair ? 1 : 0);
      continue;
    }
    const std::size_t end = piece.find_first_of(LINE_ENDINGS);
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

// Without this call a last line that no ending closed, or a waiting CR, would be lost; after a
// 0x1A nothing is held back.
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
    // With no further LF, find gives npos, which min turns into the size, so the last line needs
    // no ending.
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

}  // namespace quorlith
