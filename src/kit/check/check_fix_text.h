// The text mends of quorlith-check --fix, and the copied collections it recognises: pure
// functions over a file's bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlith {

// What mend_text changed.
struct TextMending {
  bool byte_order_mark = false;  // the UTF-8 byte order mark at the start was removed
  std::size_t line_feeds = 0;    // LF-only line ends given their CR
  std::size_t utf8_lines = 0;    // lines of UTF-8 text written in CP437
};

// `bytes` with the UTF-8 byte order mark at its start removed, every LF that no CR comes
// before made CR LF, and each line that is UTF-8 text written in CP437 as the import writes
// it (cp437_text). Bytes after a 0x1A, which the program never reads, stay as they are.
// Mending the result again changes nothing.
std::string mend_text(std::string_view bytes, TextMending& done);

// True for a fortune collection of the Unix tools: lines "%" between its entries and no
// separator line "*", whatever its line ends.
bool is_unix_collection(std::string_view bytes);

// True for the index that the Unix tools keep of a collection: a header of version 1 or 2
// and the count of entries, and exactly the offsets that count calls for.
bool is_collection_index(std::string_view bytes);

}  // namespace quorlith
