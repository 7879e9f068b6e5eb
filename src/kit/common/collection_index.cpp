/*
 * Recognises an index from bytes its callers have already read; nothing here opens a file. Each
 * test picks words out of the header at fixed offsets and compares them. One weighs the count
 * against the whole file's size, another judges the header's fields and the first offset, and both
 * accept the same versions.
 */
#include "kit/common/collection_index.h"

namespace quorlith {
namespace {

// The header's words, by their offsets.
constexpr std::size_t VERSION_AT = 0;
constexpr std::size_t COUNT_AT = 4;
constexpr std::size_t LONGEST_AT = 8;
constexpr std::size_t SHORTEST_AT = 12;
constexpr std::size_t FLAGS_AT = 16;
constexpr std::size_t DELIMITER_AT = 20;
constexpr std::size_t WORD = 4;

constexpr std::uint32_t RANDOM = 0x1;
constexpr std::uint32_t ORDERED = 0x2;
constexpr std::uint32_t ROTATED = 0x4;

// Building the word by shifts makes the host's own byte order irrelevant: 00 00 01 02 gives 258.
// The caller must have checked that at + WORD bytes are there.
std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < WORD; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

bool known_version(std::string_view header) {
  const std::uint32_t version = big_endian_word(header, VERSION_AT);
  return version == 1 || version == 2;
}

}  // namespace

bool index_says_rotated(std::string_view index) {
  return index.size() >= FLAGS_AT + WORD && (big_endian_word(index, FLAGS_AT) & ROTATED) != 0;
}

bool is_collection_index(std::string_view header, std::uint64_t size) {
  if (header.size() < COLLECTION_INDEX_HEADER || size < COLLECTION_INDEX_HEADER) {
    return false;
  }
  // Widened before the 1 is added, so that a count of 0xFFFFFFFF does not wrap to no offsets. A
  // count of 2 calls for three: 24 + 12 = 36 bytes in all, or 24 + 24 = 48.
  const std::uint64_t offsets = std::uint64_t{big_endian_word(header, COUNT_AT)} + 1;
  const std::uint64_t after_header = size - COLLECTION_INDEX_HEADER;
  // The offsets are 32 bits wide, or 64 where the tools were built so.
  return known_version(header) &&
         (after_header == offsets * WORD || after_header == offsets * 2 * WORD);
}

bool is_collection_index(std::string_view bytes) {
  return is_collection_index(bytes.substr(0, COLLECTION_INDEX_HEADER), bytes.size());
}

std::optional<std::uint32_t> indexed_entries(std::string_view start) {
  if (start.size() < COLLECTION_INDEX_HEADER + WORD) {
    return std::nullopt;
  }
  const std::uint32_t flags = big_endian_word(start, FLAGS_AT);
  const bool sizes = big_endian_word(start, SHORTEST_AT) <= big_endian_word(start, LONGEST_AT);
  // A printable ASCII byte, read unsigned so that every host's char agrees.
  const auto delimiter = static_cast<unsigned char>(start[DELIMITER_AT]);
  const bool printable = delimiter > ' ' && delimiter < 0x7F;
  const bool padding =
      start[DELIMITER_AT + 1] == 0 && start[DELIMITER_AT + 2] == 0 && start[DELIMITER_AT + 3] == 0;
  // One word of the first offset is enough for both widths: a 64-bit big-endian 0 starts with a
  // zero word too.
  const bool header = known_version(start) && (flags & ~(RANDOM | ORDERED | ROTATED)) == 0 &&
                      sizes && printable && padding &&
                      big_endian_word(start, COLLECTION_INDEX_HEADER) == 0;
  return header ? std::optional<std::uint32_t>(big_endian_word(start, COUNT_AT)) : std::nullopt;
}

}  // namespace quorlith
