// The text mends of quorlith-check --fix, and the copied collections it recognises (their
// indexes with kit/common/collection_index.h): pure functions over a file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/limits.h"

namespace quorlith {

// What mend_text changed.
struct TextMending {
  bool byte_order_mark = false;  // the UTF-8 byte order mark at the start was removed
  std::size_t line_feeds = 0;    // LF-only line ends given their CR
  std::size_t utf8_lines = 0;    // lines of UTF-8 text written in CP437
};

// A line longer than this is passed on as it is: even written in CP437, a byte for each
// character of at most four, it would stay longer than any line the program reads.
inline constexpr std::size_t MOST_MENDED_LINE = std::size_t{4} * MAX_LINE_LENGTH;

// mend_text a piece at a time, in the memory of one line: the pieces of a file given to
// `take` in order, then `finish`, append to `out` the bytes mend_text gives for the whole
// file, however the file is cut into pieces. The caller may take what `out` holds and clear
// it after each call.
class TextMender {
 public:
  explicit TextMender(std::string& out) : out_(out) {}
  void take(std::string_view piece);
  void finish();
  const TextMending& done() const { return done_; }

 private:
  void add_to_line(std::string_view part);
  void end_line();
  void drop_byte_order_mark();

  std::string& out_;
  TextMending done_;
  std::string line_;
  bool first_line_ = true;
  bool long_line_ = false;   // the line passed MOST_MENDED_LINE and goes on as it is
  bool pending_cr_ = false;  // the last piece ended in a CR, which an LF may pair with
  bool ended_ = false;       // past the 0x1A
};

// `bytes` with the UTF-8 byte order mark at its start removed, every LF that no CR comes
// before made CR LF, and each line that is UTF-8 text written in CP437 as the import writes
// it (cp437_text), but for a line longer than MOST_MENDED_LINE. Bytes after a 0x1A, which
// the program never reads, stay as they are. Mending the result again changes nothing.
std::string mend_text(std::string_view bytes, TextMending& done);

// True for a fortune collection of the Unix tools: lines "%" between its entries and no
// separator line "*", whatever its line ends.
bool is_unix_collection(std::string_view bytes);

}  // namespace quorlith
