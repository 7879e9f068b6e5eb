// The byte routines that the C++ library's headers and the compiler call by their C names
// (memcpy, memmove, memset, memcmp, memchr, strlen). The DOS build has no C library, so
// dos_support.cpp gives those names to these, which the host tests as they stand.
#pragma once

#include <cstddef>

namespace quorlith::dos {

void* copy_bytes(void* to, const void* from, std::size_t size);
void* move_bytes(void* to, const void* from, std::size_t size);
void* fill_bytes(void* to, int value, std::size_t size);
int compare_bytes(const void* a, const void* b, std::size_t size);
const void* find_byte(const void* bytes, int value, std::size_t size);
std::size_t text_length(const char* text);

}  // namespace quorlith::dos
