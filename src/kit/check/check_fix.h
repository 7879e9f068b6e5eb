// quorlith-check --fix: the remedies that need no judgement, carried out on the board's input
// files by the kit itself, the same on every platform. A mended file is replaced in one
// rename, keeping its permissions, and its original is kept beside it as NAME.orig. Display
// files are never written, and no symbolic link, FIFO or device is followed or opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

// What a mended file's original is kept as: its name with this added.
inline constexpr std::string_view ORIGINAL_SUFFIX = ".orig";

// The largest input file that --fix takes into memory to mend.
inline constexpr std::size_t MOST_MENDED_BYTES = std::size_t{64} << 20;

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

// Mends the input files of the board in the current directory of `platform` that the check
// has findings for, and returns one line for each file mended or left unmended, "NAME:
// Sentence.". A fortune file that is a copied Unix collection, or the index of the
// collection "fortunes" beside it, is made again by the import; a count line that makes
// draws fail is set to the number of entries.
std::vector<std::string> fix_board(KitPlatform& platform);

}  // namespace quorlith
