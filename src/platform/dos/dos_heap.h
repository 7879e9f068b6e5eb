// The DOS program's free store: the part of its data segment between its data and its stack,
// handed out first fit in blocks with a small header. Free neighbours are joined while a
// request looks for room. Plain C++ over a byte range, so the host tests it too.
#pragma once

#include <cstddef>

namespace quorlith::dos {

class Heap {
 public:
  // Manages the `size` bytes from `base`, which must be aligned to the size of a size_t.
  Heap(unsigned char* base, std::size_t size);

  // A block of at least `size` bytes aligned as `base`, or nullptr when none is free.
  void* take(std::size_t size);
  // Gives back a block that take returned; nullptr is ignored.
  void give(void* memory);

  // The most bytes that were ever in use at once, headers included.
  std::size_t high_water() const { return high_water_; }

 private:
  struct Header;
  Header* first_;
  unsigned char* end_;
  std::size_t in_use_ = 0;
  std::size_t high_water_ = 0;
};

}  // namespace quorlith::dos
