/*
 * Keeps blocks end to end from first_ to end_, each length leading to the next header, so one
 * overwritten header breaks the walk for all blocks after it. take does the joining and splitting
 * as it walks, while give only marks a block free.
 */
#include "platform/dos/dos_heap.h"

#include <cstdint>

namespace quorlith::dos {

// Each block starts with its length, header included, and whether it is free.
struct Heap::Header {
  std::size_t length;
  std::size_t free;
};

namespace {

// The alignment of the headers themselves: 4 bytes on DOS, 8 on a 64-bit host.
constexpr std::size_t ALIGNMENT = sizeof(std::size_t);
constexpr std::size_t HEADER = sizeof(std::size_t) * 2;

std::size_t rounded_up(std::size_t size) {
  return (size + ALIGNMENT - 1) / ALIGNMENT * ALIGNMENT;
}

}  // namespace

Heap::Heap(unsigned char* base, std::size_t size)
    : first_(reinterpret_cast<Header*>(base)), end_(base + size / ALIGNMENT * ALIGNMENT) {
  // The range starts as one free block that ends exactly at end_, where the walk stops.
  first_->length = static_cast<std::size_t>(end_ - base);
  first_->free = 1;
}

void* Heap::take(std::size_t size) {
  // Refusing oversized requests first also keeps the rounding below from wrapping around.
  if (size > static_cast<std::size_t>(end_ - reinterpret_cast<unsigned char*>(first_))) {
    return nullptr;
  }
  // With a 4-byte size_t, 5 bytes need 8 + 8 = 16, and a request for 0 still gets a block of 12.
  const std::size_t wanted = HEADER + rounded_up(size == 0 ? 1 : size);
  auto* block = first_;
  while (reinterpret_cast<unsigned char*>(block) < end_) {
    auto* next = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(block) + block->length);
    if (block->free != 0 && reinterpret_cast<unsigned char*>(next) < end_ && next->free != 0) {
      block->length += next->length;  // join the free neighbour and look again
      continue;
    }
    if (block->free != 0 && block->length >= wanted) {
      // A remainder too small for a header and one unit stays with the block, so in_use_ counts
      // the block's real length, not the size wanted.
      if (block->length - wanted >= HEADER + ALIGNMENT) {
        auto* rest = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(block) + wanted);
        rest->length = block->length - wanted;
        rest->free = 1;
        block->length = wanted;
      }
      block->free = 0;
      in_use_ += block->length;
      high_water_ = in_use_ > high_water_ ? in_use_ : high_water_;
      return reinterpret_cast<unsigned char*>(block) + HEADER;
    }
    block = next;
  }
  return nullptr;
}

void Heap::give(void* memory) {
  if (memory == nullptr) {
    return;
  }
  // The pointer must be exactly what take returned, since the header is found right before it.
  auto* block = reinterpret_cast<Header*>(static_cast<unsigned char*>(memory) - HEADER);
  block->free = 1;
  in_use_ -= block->length;
}

}  // namespace quorlith::dos
