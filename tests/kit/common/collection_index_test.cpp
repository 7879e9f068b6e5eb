/*
 * Builds index bytes in memory and checks what three functions tell from them: the rotated flag,
 * whether the bytes are a whole index, and how many entries the header counts. A Header starts out
 * acceptable, so a case changes just the fields it is about; header_bytes turns it into 24 bytes
 * and index_of adds the offsets. The inputs differ in length because the flag needs 20 bytes, the
 * entry count also needs the first offset, and the whole-index check needs the exact size.
 */
#include "kit/common/collection_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorlith::testing {
namespace {

using namespace std::string_literals;

struct Header {
  std::uint32_t version = 2;
  std::uint32_t count = 3;
  std::uint32_t longest = 40;
  std::uint32_t shortest = 5;
  std::uint32_t flags = 0;
  // The s suffix keeps the three zero bytes; a plain literal would end at the first and leave the
  // header 21 bytes long.
  std::string delimiter_and_padding = "%\0\0\0"s;
};

std::string big_endian(std::uint32_t word) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes += static_cast<char>((word >> shift) & 0xFF);
  }
  return bytes;
}

std::string header_bytes(const Header& header) {
  return big_endian(header.version) + big_endian(header.count) + big_endian(header.longest) +
         big_endian(header.shortest) + big_endian(header.flags) + header.delimiter_and_padding;
}

// The header and the count + 1 offsets, `offset_size` bytes each, all 0.
std::string index_of(const Header& header, std::size_t offset_size = 4) {
  // With the default count of 3 this gives 24 + 4 * 4 = 40 bytes.
  return header_bytes(header) + std::string((header.count + 1) * offset_size, '\0');
}

TEST(CollectionIndex, SaysRotatedByTheRotatedFlagAlone) {
  // These 16 bytes are the four words before the flags, so what each case appends starts with the
  // flags word.
  const std::string first_words = header_bytes({}).substr(0, 16);
  EXPECT_TRUE(index_says_rotated(first_words + "\0\0\0\x04"s + "%\0\0\0"s));
  EXPECT_TRUE(index_says_rotated(first_words + "\0\0\0\x07"s));  // with random and ordered
  EXPECT_FALSE(index_says_rotated(first_words + "\0\0\0\x03"s));
  EXPECT_FALSE(index_says_rotated(first_words + "\x04\0\0\0"s));  // not big-endian 4
  EXPECT_FALSE(index_says_rotated(first_words + "\0\0\0"s));      // cut before the flags end
  Header odd_version;
  odd_version.version = 9;
  odd_version.flags = 4;
  // Version 9 is no bar here: the flag is read without judging the version.
  EXPECT_TRUE(index_says_rotated(header_bytes(odd_version)));
}

TEST(CollectionIndex, IsToldByItsVersionAndTheOffsetsItsCountCallsFor) {
  Header none;
  none.version = 1;
  none.count = 0;
  Header third;
  third.version = 3;
  const std::string index = index_of({});
  EXPECT_TRUE(is_collection_index(index));
  EXPECT_TRUE(is_collection_index(index_of(none, 8)));  // 64-bit offsets
  EXPECT_FALSE(is_collection_index(index_of(third)));
  // The size must match exactly: 39 and 41 bytes both fail where 40 passes.
  EXPECT_FALSE(is_collection_index(index.substr(0, index.size() - 1)));
  EXPECT_FALSE(is_collection_index(index + "\0"s));
  EXPECT_FALSE(is_collection_index(header_bytes({}).substr(0, 23)));
  EXPECT_FALSE(is_collection_index("1\r\n*\r\n#\r\nA proverb.\r\n*\r\n"));
  // From the header and the size alone, as --fix tells it while it reads.
  EXPECT_TRUE(is_collection_index(header_bytes({}), index.size()));
  EXPECT_FALSE(is_collection_index(header_bytes({}), index.size() + 4));
}

TEST(CollectionIndex, CountsTheEntriesOfAHeaderAsTheToolsWriteIt) {
  struct Case {
    const char* what;
    Header header;
    // A case that gives just a name and a header is one to be refused; an accepted case must spell
    // out this member to reach the one after it.
    std::string after = std::string(4, '\0');  // the first offset
    bool indexed = false;
  };
  Header version_one;
  version_one.version = 1;
  Header every_flag;
  every_flag.flags = 7;
  Header unknown_flag;
  unknown_flag.flags = 8;
  Header third;
  third.version = 3;
  Header shortest_longer;
  // One more than the default longest of 40; equal_sizes sits on the limit itself and is accepted.
  shortest_longer.shortest = 41;
  Header equal_sizes;
  equal_sizes.shortest = 40;
  Header control_delimiter;
  control_delimiter.delimiter_and_padding = "\n\0\0\0"s;
  Header space_delimiter;
  space_delimiter.delimiter_and_padding = " \0\0\0"s;
  Header delete_delimiter;
  delete_delimiter.delimiter_and_padding = "\x7F\0\0\0"s;
  Header high_delimiter;
  high_delimiter.delimiter_and_padding = "\xA9\0\0\0"s;
  Header padded_wrong;
  padded_wrong.delimiter_and_padding = "%\0\0\x01"s;
  const std::vector<Case> cases = {
      {"version 2", {}, std::string(4, '\0'), true},
      {"version 1", version_one, std::string(4, '\0'), true},
      {"the three known flags", every_flag, std::string(4, '\0'), true},
      {"shortest as long as longest", equal_sizes, std::string(4, '\0'), true},
      {"an unknown flag", unknown_flag},
      {"version 3", third},
      {"shortest longer than longest", shortest_longer},
      {"a control byte for delimiter", control_delimiter},
      {"a space for delimiter", space_delimiter},
      {"DEL for delimiter", delete_delimiter},
      {"a byte above ASCII for delimiter", high_delimiter},
      {"padding not zero", padded_wrong},
      {"a first offset not 0", {}, "\0\0\0\x01"s},
      {"no first offset", {}, ""},
  };
  for (const Case& c : cases) {
    // Just 28 bytes are passed although a count of 3 calls for 40, so the offsets after the first
    // are not needed for an answer.
    const auto entries = indexed_entries(header_bytes(c.header) + c.after);
    EXPECT_EQ(entries.has_value(), c.indexed) << c.what;
    if (entries) {
      EXPECT_EQ(*entries, c.header.count) << c.what;
    }
  }
}

}  // namespace
}  // namespace quorlith::testing
