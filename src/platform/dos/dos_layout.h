// The DOS program's data segment: its data, then the free store, then the stack up to the
// segment's top. One 64 KiB segment holds them all, as DS = SS and every pointer is an offset
// in it.
#pragma once

#include <cstddef>

#include "platform/dos/dos_heap.h"

namespace quorlith::dos {

// The stack of the start-up checks, inside the load image, so it is there before the memory
// DOS granted is known.
inline constexpr std::size_t START_STACK_SIZE = 512;
// The program's stack below the segment's top; its deepest use is measured in docs/dos.md.
inline constexpr std::size_t STACK_SIZE = 8192;
inline constexpr std::size_t STACK_TOP = 0xFFF0;

// Makes the free store of the space between the data and the stack.
void start_heap();
Heap& heap();

}  // namespace quorlith::dos
