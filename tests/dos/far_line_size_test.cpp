#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/dos/far_line.h"

namespace quorlith {
namespace {

// A far line's block: never below one read block, doubled until the line fits, and never
// past the one segment a far address reaches; a size past that is refused.
TEST(FarLineSize, DoublesFromAReadBlockUpToOneSegment) {
  struct Case {
    std::size_t size;
    std::uint16_t current;
    std::uint16_t paragraphs;
  };
  const Case cases[] = {
      {1, 0, 8},            // a first block is one read block
      {128, 0, 8},          // a read block's length fits it exactly
      {129, 8, 16},         // one byte more doubles it
      {1000, 8, 64},        // doubled as often as it takes
      {16385, 1024, 2048},  // from half the longest line
      {32751, 0, 2048},     // the longest line and the byte that refuses it: 32 KiB
      {32768, 2048, 2048},  // already large enough
      {32769, 2048, 4096},  // the whole segment
      {0xFFFF, 0, 4096},    // the largest length a far text has
      {0x10000, 0, 0},      // past one segment
  };
  for (const Case& c : cases) {
    EXPECT_EQ(far_line_paragraphs(c.current, c.size), c.paragraphs)
        << c.size << " bytes from " << c.current << " paragraphs";
  }
}

}  // namespace
}  // namespace quorlith
