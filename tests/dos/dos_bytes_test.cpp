/*
 * Checks the DOS layer's byte helpers on small buffers, comparing each result with a literal or
 * with a std::string built separately.
 */
#include "platform/dos/dos_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlith::dos {
namespace {

TEST(DosBytes, MoveKeepsEveryByteOfOverlappingRanges) {
  for (const int shift : {-3, -1, 1, 3}) {
    std::string text = "0123456789abcdef";
    std::string expected = text;
    // A shift of -3 moves bytes 4-11 down to 1-8 and 3 moves 2-9 up to 5-12, overlapping either
    // way within the 16 characters.
    const std::size_t from = shift < 0 ? 4 : 2;
    const std::size_t to = shift < 0 ? from - static_cast<std::size_t>(-shift)
                                     : from + static_cast<std::size_t>(shift);
    // substr copies the source first, so the expected text cannot suffer from the overlap.
    expected.replace(to, 8, text.substr(from, 8));
    move_bytes(text.data() + to, text.data() + from, 8);
    EXPECT_EQ(text, expected) << shift;
  }
}

TEST(DosBytes, CopyFillCompareFindAndLength) {
  char out[6] = "-----";
  copy_bytes(out, "abc", 3);
  EXPECT_STREQ(out, "abc--");
  fill_bytes(out, 'z', 2);
  EXPECT_STREQ(out, "zzc--");
  // Bytes compare as unsigned: 0x80 sorts after 0x7F.
  EXPECT_LT(compare_bytes("a\x7f", "a\x80", 2), 0);
  EXPECT_GT(compare_bytes("b", "a", 1), 0);
  EXPECT_EQ(compare_bytes("same", "same", 4), 0);
  const char text[] = "line\rnext";
  EXPECT_EQ(find_byte(text, '\r', sizeof text), text + 4);
  // The match at index 4 lies just past the four bytes searched.
  EXPECT_EQ(find_byte(text, '\r', 4), nullptr);
  // The value is taken as an unsigned char, as a char of 0xFF arrives as -1.
  const unsigned char high[] = {0x10, 0xFF};
  EXPECT_EQ(find_byte(high, 0xFF, 2), high + 1);
  EXPECT_EQ(find_byte(high, -1, 2), high + 1);
  EXPECT_EQ(text_length("four"), 4U);
  EXPECT_EQ(text_length(""), 0U);
}

}  // namespace
}  // namespace quorlith::dos
