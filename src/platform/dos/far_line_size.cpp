// How a far line's block grows: plain arithmetic, built everywhere so that the host tests it.
#include <cstddef>
#include <cstdint>

#include "board/limits.h"
#include "platform/dos/far_line.h"

namespace quorlith {
namespace {

constexpr std::size_t PARAGRAPH = 16;
constexpr std::uint16_t FIRST_PARAGRAPHS = READ_BLOCK_SIZE / PARAGRAPH;  // one read block
constexpr std::uint16_t SEGMENT_PARAGRAPHS = 0x1000;  // 64 KiB, the most one segment reaches
constexpr std::size_t LARGEST_SIZE = 0xFFFF;          // a length is 16 bits

}  // namespace

std::uint16_t far_line_paragraphs(std::uint16_t current, std::size_t size) {
  if (size > LARGEST_SIZE) {
    return 0;
  }
  std::size_t paragraphs = current < FIRST_PARAGRAPHS ? FIRST_PARAGRAPHS : current;
  while (paragraphs * PARAGRAPH < size) {
    paragraphs *= 2;
  }
  return static_cast<std::uint16_t>(paragraphs < SEGMENT_PARAGRAPHS ? paragraphs
                                                                    : SEGMENT_PARAGRAPHS);
}

}  // namespace quorlith
