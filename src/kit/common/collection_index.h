// The index that the Unix fortune tools keep beside a collection FILE as FILE.dat, told apart
// from other bytes in one place for every tool: the import reads its flags, the check and
// --fix recognise one copied as the fortune file.
//
// Its layout: a header of five big-endian 32-bit words (version, count of entries, longest
// entry, shortest entry, flags), the delimiter byte and three zero bytes; then the offsets of
// the entries and of the end, count + 1 of them, 32 or 64 bits each, the first 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorlith {

inline constexpr std::size_t COLLECTION_INDEX_HEADER = 24;

// True when `index`, the index's first bytes, says that the collection is rotated by 13
// letters; false also for bytes that end before its flags.
bool index_says_rotated(std::string_view index);

// True when `header`, the first COLLECTION_INDEX_HEADER bytes of a file of `size` bytes, is
// that of an index of version 1 or 2 followed by exactly the offsets its count calls for.
bool is_collection_index(std::string_view header, std::uint64_t size);

// The same told from all of a file's bytes.
bool is_collection_index(std::string_view bytes);

// The count of entries indexed, when `start`, a file's first bytes, holds the whole header and
// the first offset of an index and each is what the tools write: version 1 or 2, the shortest
// entry no longer than the longest, no flag but the random, ordered and rotated ones, a
// printable delimiter, the zero bytes, and the first offset 0; otherwise nothing. The file's
// size plays no part, so this tells an index from its start alone.
std::optional<std::uint32_t> indexed_entries(std::string_view start);

}  // namespace quorlith
