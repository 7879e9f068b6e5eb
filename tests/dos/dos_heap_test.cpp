/*
 * Runs a heap over a fixed 4096-byte array and checks the blocks it hands out. Each test builds
 * its own arena, so no allocation carries over to the next. Together they cover alignment and
 * bounds, refusal and reuse, and the joining of freed blocks.
 */
#include "platform/dos/dos_heap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace quorlith::dos {
namespace {

struct Arena {
  // Declared before the heap, which is constructed with this array's address and size.
  alignas(16) std::array<unsigned char, 4096> bytes{};
  Heap heap{bytes.data(), bytes.size()};
  bool holds(const void* block, std::size_t size) const {
    const auto* first = static_cast<const unsigned char*>(block);
    return first >= bytes.data() && first + size <= bytes.data() + bytes.size();
  }
};

TEST(DosHeap, BlocksAreAlignedApartAndInsideTheArena) {
  Arena arena;
  std::vector<unsigned char*> blocks;
  // A request for 0 bytes must also give an aligned, non-null block.
  for (const std::size_t size : {1U, 3U, 4U, 17U, 100U, 0U}) {
    auto* block = static_cast<unsigned char*>(arena.heap.take(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4, 0U) << size;
    EXPECT_TRUE(arena.holds(block, size)) << size;
    for (std::size_t i = 0; i < size; ++i) {
      block[i] = static_cast<unsigned char>(size);
    }
    blocks.push_back(block);
  }
  // No block overlaps another: each still holds its own bytes.
  const std::size_t sizes[] = {1, 3, 4, 17, 100, 0};
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::size_t i = 0; i < sizes[b]; ++i) {
      ASSERT_EQ(blocks[b][i], sizes[b]) << b;
    }
  }
}

TEST(DosHeap, RefusesWhatDoesNotFitAndReusesWhatIsGivenBack) {
  Arena arena;
  EXPECT_EQ(arena.heap.take(5000), nullptr);
  void* half = arena.heap.take(2000);
  void* other = arena.heap.take(1900);
  ASSERT_NE(half, nullptr);
  ASSERT_NE(other, nullptr);
  // The two blocks use 3900 of the 4096 bytes, so at most 196 are left.
  EXPECT_EQ(arena.heap.take(2000), nullptr);
  arena.heap.give(half);
  EXPECT_EQ(arena.heap.take(2000), half);
  arena.heap.give(nullptr);
}

// Neighbours given back are joined again, so a long line's buffer fits where short ones were.
TEST(DosHeap, JoinsFreeNeighboursForALargerBlock) {
  Arena arena;
  std::vector<void*> small;
  for (int i = 0; i < 30; ++i) {
    small.push_back(arena.heap.take(100));
    ASSERT_NE(small.back(), nullptr);
  }
  // Thirty blocks of 100 leave at most 1096 bytes.
  ASSERT_EQ(arena.heap.take(3000), nullptr);
  for (void* block : small) {
    arena.heap.give(block);
  }
  // 3900 bytes fit only if almost the whole arena is one free block again.
  void* large = arena.heap.take(3900);
  EXPECT_NE(large, nullptr);
  EXPECT_GE(arena.heap.high_water(), 30U * 100);
}

}  // namespace
}  // namespace quorlith::dos
