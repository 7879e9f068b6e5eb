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
    std::uint16_t current;
    std::size_t size;
    std::uint16_t paragraphs;
  };
  const Case cases[] = {
      {0, 1, 8},            // a first block is one read block
      {0, 128, 8},          // a read block's length fits it exactly
      {8, 129, 16},         // one byte more doubles it
      {8, 1000, 64},        // doubled as often as it takes
      {1024, 16385, 2048},  // from half the longest line
      {0, 32751, 2048},     // the longest line and the byte that refuses it: 32 KiB
      {2048, 32768, 2048},  // already large enough
      {2048, 32769, 4096},  // the whole segment
      {0, 0xFFFF, 4096},    // the largest length a far text has
      {0, 0x10000, 0},      // past one segment
  };
  for (const Case& c : cases) {
    EXPECT_EQ(far_line_paragraphs(c.current, c.size), c.paragraphs)
        << c.current << " paragraphs, " << c.size << " bytes";
  }
}

}  // namespace
}  // namespace quorlith
